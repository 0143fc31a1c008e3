/*
 * Reads SPARQL-based constraints, component validators and prefix resources from the shapes graph
 * into the structural model. Single values come through graph::one and lists through
 * graph::values. Each reader passes on the first error through VB_TRY, so a result is built only
 * when its query text and every message pass. query pairs a text with the node's sh:prefixes
 * values without checking them. select and validator add the required-text check on top of it, and
 * sparql_constraint also reads messages and sh:deactivated.
 */
#include "engine/structural/sparql_declarations.hpp"

#include <string>

#include "engine/graph/lookups.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::structural {

namespace model = shacl_structural_model;

namespace {

// Builds the Invalid error naming the absent property and the node written as N-Triples.
Error missing(std::string_view local_name, rdf::TermView node) {
  return Error::invalid("Missing sh:" + std::string(local_name) + " on " + rdf::to_ntriples(node));
}

// The single sh:<local_name> value of the node; absence is an error.
Result<rdf::Term> required(const rdf::Dataset& graph, rdf::TermView node,
                           std::string_view local_name) {
  // A failure inside graph::one is passed on unchanged. An empty result, meaning no value, becomes
  // the Missing error.
  auto value = VB_TRY(graph::one(graph, node, local_name));
  if (!value) return fail(missing(local_name, node));
  return std::move(*value);
}

// The node is taken by value and moved into the declaration. Only the presence of sh:prefix and
// sh:namespace is checked here.
Result<model::PrefixDeclaration> declaration(const rdf::Dataset& graph, rdf::Term node) {
  auto prefix = VB_TRY(graph::one(graph, node, "prefix"));
  auto namespace_iri = VB_TRY(graph::one(graph, node, "namespace"));
  if (!prefix || !namespace_iri) {
    return fail(Error::invalid("Prefix declaration requires sh:prefix and sh:namespace literals"));
  }
  return model::PrefixDeclaration{std::move(node), std::move(*prefix), std::move(*namespace_iri)};
}

}  // namespace

// An empty list is a valid answer, not an error. The whole list is rejected at the first value
// that is not a literal.
Result<std::vector<rdf::Term>> messages(const rdf::Dataset& graph, rdf::TermView node) {
  std::vector<rdf::Term> found = graph::values(graph, node, "message");
  for (const rdf::Term& message : found) {
    if (!message.is_literal()) {
      return fail(Error::invalid("sh:message must be a literal on " + rdf::to_ntriples(node)));
    }
  }
  return found;
}

// The sh:prefixes values are kept as found, with no check of their kind or count.
model::SparqlQuery query(const rdf::Dataset& graph, rdf::TermView node, rdf::Term text) {
  return {std::move(text), graph::values(graph, node, "prefixes")};
}

Result<model::SparqlQuery> select(const rdf::Dataset& graph, rdf::TermView node) {
  auto text = VB_TRY(required(graph, node, "select"));
  return query(graph, node, std::move(text));
}

// The order of the reads decides which error is reported. A missing sh:select is reported before a
// bad message, and a bad message before a bad sh:deactivated value. The empty braces leave the
// fourth field default.
Result<model::SparqlConstraint> sparql_constraint(const rdf::Dataset& graph, rdf::TermView node) {
  auto selected = VB_TRY(select(graph, node));
  auto texts = VB_TRY(messages(graph, node));
  auto deactivated = VB_TRY(graph::boolean(graph, node, "deactivated"));
  return model::SparqlConstraint{
      rdf::Term(node), std::move(selected), std::move(texts), {}, deactivated};
}

// The one ask flag chooses both the property read and the variant tag, so the text and its tag
// always agree.
Result<model::SparqlValidator> validator(const rdf::Dataset& graph, rdf::TermView node, bool ask) {
  auto text = VB_TRY(required(graph, node, ask ? "ask" : "select"));
  model::SparqlQuery read = query(graph, node, std::move(text));
  model::SparqlSelectOrAsk tagged =
      ask ? model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Ask{std::move(read)}}
          : model::SparqlSelectOrAsk{model::SparqlSelectOrAsk::Select{std::move(read)}};
  auto texts = VB_TRY(messages(graph, node));
  return model::SparqlValidator{rdf::Term(node), std::move(tagged), std::move(texts), {}};
}

// Each sh:declare entry is read in turn, and the first incomplete one fails the whole resource.
// The owl:imports objects are kept as terms without any check.
Result<PrefixResource> prefix_resource(const rdf::Dataset& graph, rdf::Term resource) {
  PrefixResource read{std::move(resource), {}, {}};
  for (rdf::Term& node : graph::values(graph, read.resource, "declare")) {
    auto entry = VB_TRY(declaration(graph, std::move(node)));
    read.declarations.push_back(std::move(entry));
  }
  read.imports = graph::objects(graph, read.resource, graph::iri(rdf::vocab::kOwl, "imports"));
  return read;
}

}  // namespace engine::structural
