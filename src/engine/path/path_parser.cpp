/*
 * Reads a SHACL path from its node in a shapes graph into the structural model. parse sorts nodes
 * by kind: an IRI is a predicate; a blank node with rdf:first is a sequence list; any other blank
 * node must carry exactly one path-form triple. path_list reads a list through rdf_list and parses
 * each member with parse, so the recursion parse → parse_blank → parse_form or path_list → parse
 * shares one PathChain. That chain counts the nodes read, holds the blank nodes on the current
 * descent to find cycles, and bounds the depth.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/graph/lookups.hpp"
#include "engine/path/path.hpp"
#include "engine/path/rdf_list.hpp"
#include "engine/structural/value_checks.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine {

namespace model = shacl_structural_model;

namespace {

// Deeper nesting than this is refused, which also bounds the parser's recursion.
constexpr std::size_t kMaxPathNesting = 256;
// More path nodes than this in one parse can only come from members shared across many levels.
constexpr std::size_t kMaxPathNodes = 10000;

enum class PathForm { Inverse, Alternative, ZeroOrMore, OneOrMore, ZeroOrOne };

// More than one matching form is refused later, so the order of this table does not pick between
// forms.
constexpr std::array<std::pair<std::string_view, PathForm>, 5> kPathForms{{
    {"inversePath", PathForm::Inverse},
    {"alternativePath", PathForm::Alternative},
    {"zeroOrMorePath", PathForm::ZeroOrMore},
    {"oneOrMorePath", PathForm::OneOrMore},
    {"zeroOrOnePath", PathForm::ZeroOrOne},
}};

Error not_one_form(rdf::TermView node) {
  return Error::invalid("Path " + rdf::to_ntriples(node) + " must have exactly one path form");
}

// The node must be the subject of exactly one default-graph triple, so any triple beside the form
// triple makes the path invalid.
bool is_sole_triple_of(const rdf::Dataset& shapes, rdf::TermView node) {
  auto id = shapes.find(node);
  return id && shapes.count({.s = *id, .g = rdf::kDefaultGraph}) == 1;
}

model::ShaclPath box_form(PathForm form, model::ShaclPath inner) {
  rdf::Box<model::ShaclPath> boxed(std::move(inner));
  switch (form) {
    case PathForm::Inverse:
      return {model::ShaclPath::Inverse{std::move(boxed)}};
    case PathForm::ZeroOrMore:
      return {model::ShaclPath::ZeroOrMore{std::move(boxed)}};
    case PathForm::OneOrMore:
      return {model::ShaclPath::OneOrMore{std::move(boxed)}};
    default:
      return {model::ShaclPath::ZeroOrOne{std::move(boxed)}};
  }
}

// A blank path node that is not a list: exactly one path-form triple and nothing else.
Result<model::ShaclPath> parse_form(const rdf::Dataset& shapes, rdf::TermView node,
                                    PathChain& chain) {
  std::optional<std::pair<PathForm, rdf::Term>> found;
  std::size_t forms = 0;
  for (const auto& [local_name, form] : kPathForms) {
    // An error from graph::one ends the parse with that error.
    auto value = VB_TRY(graph::one(shapes, node, local_name));
    if (value) {
      ++forms;
      found.emplace(form, std::move(*value));
    }
  }
  // No form, two forms, or a form with extra triples all give the same error.
  if (forms != 1 || !is_sole_triple_of(shapes, node)) return fail(not_one_form(node));
  auto& [form, value] = *found;
  // An alternativePath's value is a list of two or more paths; every other form's value is a
  // single path node.
  if (form == PathForm::Alternative) {
    auto members = VB_TRY(Path::path_list(shapes, value, chain));
    return model::ShaclPath{model::ShaclPath::Alternative{std::move(members)}};
  }
  auto inner = VB_TRY(Path::parse(shapes, value, chain));
  return box_form(form, std::move(inner));
}

Result<model::ShaclPath> parse_blank(const rdf::Dataset& shapes, rdf::TermView node,
                                     PathChain& chain) {
  // A blank node carrying rdf:first is read as a sequence; rdf_list then checks the rest of the
  // list's shape.
  if (!graph::objects(shapes, node, rdf::vocab::kRdfFirst).empty()) {
    auto members = VB_TRY(Path::path_list(shapes, node, chain));
    return model::ShaclPath{model::ShaclPath::Sequence{std::move(members)}};
  }
  return parse_form(shapes, node, chain);
}

}  // namespace

Result<model::ShaclPath> Path::parse(const rdf::Dataset& shapes, rdf::TermView node,
                                     PathChain& chain) {
  // Every node counts, IRIs included, and each time it is reached. A member shared by several
  // lists is therefore counted once per place it appears in the expanded tree.
  if (++chain.nodes_read > kMaxPathNodes) {
    return fail(Error::invalid("Path " + rdf::to_ntriples(node) + " expands to more than " +
                               std::to_string(kMaxPathNodes) + " path nodes"));
  }
  if (node.is_iri()) {
    auto iri = VB_TRY(structural::iri_value(rdf::Term(node), "Path predicate"));
    return model::ShaclPath{model::ShaclPath::Predicate{std::move(iri)}};
  }
  if (!node.is_blank()) {
    return fail(Error::invalid("Invalid SHACL path " + rdf::to_ntriples(node)));
  }
  // The number of blank nodes on the current descent is the nesting depth.
  if (chain.on_path.size() >= kMaxPathNesting || chain.stack.exhausted()) {
    return fail(Error::invalid("Path nesting limit exceeded"));
  }
  // Only a node already on the current line of descent is a cycle.
  if (!chain.on_path.emplace(node).second) {
    return fail(Error::invalid("Cyclic path definition at " + rdf::to_ntriples(node)));
  }
  auto parsed = parse_blank(shapes, node, chain);
  // The node is removed only on success, so a sibling that shares it can still be parsed.
  if (parsed) chain.on_path.erase(rdf::Term(node));
  return parsed;
}

Result<std::vector<model::ShaclPath>> Path::path_list(const rdf::Dataset& shapes,
                                                      rdf::TermView head, PathChain& chain) {
  auto members = VB_TRY(path::rdf_list(shapes, head));
  // An empty list and a one-member list are both refused.
  if (members.size() < 2) {
    return fail(Error::invalid("Sequence/alternative path needs at least two members"));
  }
  std::vector<model::ShaclPath> parsed;
  parsed.reserve(members.size());
  for (const rdf::Term& member : members) {
    auto path = VB_TRY(parse(shapes, member, chain));
    parsed.push_back(std::move(path));
  }
  return parsed;
}

}  // namespace engine
