/*
 * Builds the PREFIX block for a query. A worklist walks the sh:prefixes resources and what they
 * import, and each declaration is validated and added to an ordered map. The caller's pairs then
 * fill only prefixes still free, and the map is written out in key order. Conflicting declarations
 * and namespace texts that rdf::parse_iri rejects are invalid.
 */
#include "engine/sparql/prefixes.hpp"

#include <map>

#include "engine/structural/sparql_declarations.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/iri.hpp"
#include "rdf/try.hpp"

namespace engine::sparql {

namespace {

using PrefixMap = std::map<std::string, std::string>;

constexpr std::string_view kXsdAnyUri = "http://www.w3.org/2001/XMLSchema#anyURI";

Result<void> absolute_iri(std::string_view text) {
  // Any text the IRI parser rejects is invalid, with the parser's error as the message.
  if (auto parsed = rdf::parse_iri(text); !parsed) return fail(Error::invalid(parsed.error()));
  return {};
}

Result<void> add_declaration(PrefixMap& map,
                             const shacl_structural_model::PrefixDeclaration& declaration) {
  const rdf::Term& prefix = declaration.prefix;
  const rdf::Term& namespace_iri = declaration.namespace_iri;
  if (!prefix.is_literal() || !namespace_iri.is_literal()) {
    return fail(Error::invalid("Prefix declaration requires sh:prefix and sh:namespace literals"));
  }
  // A prefix must be an xsd:string, while a namespace may be xsd:string or xsd:anyURI.
  const std::string_view namespace_type = namespace_iri.view().effective_datatype();
  if (prefix.view().effective_datatype() != rdf::kXsdString ||
      (namespace_type != rdf::kXsdString && namespace_type != kXsdAnyUri)) {
    return fail(Error::invalid("Invalid prefix declaration datatypes"));
  }
  VB_TRY(absolute_iri(namespace_iri.value()));
  const auto [entry, added] = map.try_emplace(prefix.value(), namespace_iri.value());
  if (!added && entry->second != namespace_iri.value()) {
    return fail(Error::invalid("Conflicting SPARQL prefix " + prefix.value()));
  }
  return {};
}

// Every resource reachable through owl:imports is read once, so import cycles end.
Result<void> add_resources(const rdf::Dataset& graph, std::vector<rdf::Term> worklist,
                           PrefixMap& map) {
  rdf::HashSet<rdf::Term> visited;
  while (!worklist.empty()) {
    rdf::Term resource = std::move(worklist.back());
    worklist.pop_back();
    if (!visited.insert(resource).second) continue;
    auto read = VB_TRY(structural::prefix_resource(graph, std::move(resource)));
    for (rdf::Term& imported : read.imports) worklist.push_back(std::move(imported));
    for (const auto& declaration : read.declarations) {
      VB_TRY(add_declaration(map, declaration));
    }
  }
  return {};
}

}  // namespace

Result<std::string> prefixes(const rdf::Dataset& graph, std::vector<rdf::Term> resources,
                             std::span<const std::pair<std::string, std::string>> namespaces) {
  PrefixMap map;
  VB_TRY(add_resources(graph, std::move(resources), map));
  // A caller namespace is checked even when a declaration of the shapes graph shadows it.
  for (const auto& [prefix, namespace_iri] : namespaces) {
    VB_TRY(absolute_iri(namespace_iri));
    // try_emplace keeps a shapes-graph namespace in place, so a caller pair only fills an unused
    // prefix. Of two caller pairs for one prefix, the first is kept.
    map.try_emplace(prefix, namespace_iri);
  }
  std::string block;
  for (const auto& [prefix, namespace_iri] : map) {
    block += "PREFIX " + prefix + ": <" + namespace_iri + ">\n";
  }
  return block;
}

}  // namespace engine::sparql
