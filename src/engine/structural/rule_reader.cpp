/*
 * Reads SHACL rule nodes and SPARQL-based target types from the shapes dataset into the structural
 * model. rule reads the rule's bodies, chosen by its rdf:type, then its conditions, sh:order and
 * sh:deactivated, and returns the first error any step gives. A SPARQL rule gets one body per
 * sh:construct text. A triple rule gets a single body built from three node expressions.
 * target_type pairs a node's sh:select query with its declared parameters.
 */
#include "engine/structural/rule_reader.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/expression/node_expression.hpp"
#include "engine/functions/parameters.hpp"
#include "engine/graph/lookups.hpp"
#include "engine/path/rdf_list.hpp"
#include "engine/structural/rdf_types.hpp"
#include "engine/structural/sparql_declarations.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::structural {

namespace model = shacl_structural_model;

namespace {

constexpr std::string_view kSparqlRule = "http://www.w3.org/ns/shacl#SPARQLRule";
constexpr std::string_view kTripleRule = "http://www.w3.org/ns/shacl#TripleRule";

// One body per sh:construct value, each with the rule node's prefixes.
Result<std::vector<model::RuleKind>> sparql_bodies(const rdf::Dataset& shapes, rdf::TermView node) {
  std::vector<rdf::Term> texts = graph::values(shapes, node, "construct");
  // A SPARQL rule without any sh:construct value is an error, not a rule with no bodies.
  if (texts.empty()) {
    return fail(Error::invalid("Missing sh:construct on " + rdf::to_ntriples(node)));
  }
  std::vector<model::RuleKind> bodies;
  bodies.reserve(texts.size());
  for (rdf::Term& text : texts) {
    bodies.push_back({model::RuleKind::Sparql{query(shapes, node, std::move(text))}});
  }
  return bodies;
}

// Each of the three terms is its own expression, read with a reading state of its own.
Result<model::NodeExpression> triple_term(const rdf::Dataset& shapes, rdf::TermView node,
                                          std::string_view local_name, const Functions& functions) {
  auto value = VB_TRY(graph::one(shapes, node, local_name));
  if (!value) return fail(Error::invalid("TripleRule requires sh:" + std::string(local_name)));
  return NodeExpression::read(shapes, *value, functions);
}

Result<std::vector<model::RuleKind>> triple_body(const rdf::Dataset& shapes, rdf::TermView node,
                                                 const Functions& functions) {
  // The three terms are read in order, so a missing sh:subject is reported before a missing
  // sh:predicate or sh:object.
  auto subject = VB_TRY(triple_term(shapes, node, "subject", functions));
  auto predicate = VB_TRY(triple_term(shapes, node, "predicate", functions));
  auto object = VB_TRY(triple_term(shapes, node, "object", functions));
  std::vector<model::RuleKind> bodies;
  bodies.push_back({model::RuleKind::Triple{
      model::TripleRule{std::move(subject), std::move(predicate), std::move(object)}}});
  return bodies;
}

Result<std::vector<model::RuleKind>> bodies(const rdf::Dataset& shapes, rdf::TermView node,
                                            const Functions& functions) {
  const std::vector<rdf::Term> types = graph::objects(shapes, node, rdf::vocab::kRdfType);
  // The SPARQL type is tested first, so a node typed as both kinds of rule is read as a SPARQL
  // rule. A node of neither type fails.
  if (has_type(types, kSparqlRule)) return sparql_bodies(shapes, node);
  if (has_type(types, kTripleRule)) return triple_body(shapes, node, functions);
  return fail(Error::unsupported("rule type on " + rdf::to_ntriples(node)));
}

// A condition is a shape, or a list of shapes that is flattened into the conditions.
Result<std::vector<rdf::Term>> conditions(const rdf::Dataset& shapes, rdf::TermView node) {
  std::vector<rdf::Term> read;
  for (rdf::Term& condition : graph::values(shapes, node, "condition")) {
    // rdf:nil, or any node with an rdf:first value, counts as a list, so a blank-node list of
    // shapes is flattened instead of being kept as one condition.
    const bool is_list = (condition.is_iri() && condition.value() == rdf::vocab::kRdfNil) ||
                         !graph::objects(shapes, condition, rdf::vocab::kRdfFirst).empty();
    if (!is_list) {
      read.push_back(std::move(condition));
      continue;
    }
    auto members = VB_TRY(path::rdf_list(shapes, condition));
    // The members keep their list order and come after the conditions read before them.
    std::ranges::move(members, std::back_inserter(read));
  }
  return read;
}

}  // namespace

Result<model::ShaclRule> rule(const rdf::Dataset& shapes, rdf::TermView node,
                              const Functions& functions) {
  auto read_bodies = VB_TRY(bodies(shapes, node, functions));
  auto read_conditions = VB_TRY(conditions(shapes, node));
  // The order value is kept as the term read, with no check of its type here.
  auto order = VB_TRY(graph::one(shapes, node, "order"));
  auto deactivated = VB_TRY(graph::boolean(shapes, node, "deactivated"));
  return model::ShaclRule{rdf::Term(node), std::move(order), std::move(read_conditions),
                          std::move(read_bodies), deactivated};
}

Result<model::SparqlTargetType> target_type(const rdf::Dataset& shapes, rdf::TermView node) {
  auto selected = VB_TRY(select(shapes, node));
  auto parameters = VB_TRY(functions::read_parameters(shapes, node));
  // The two fields left unset start out with no value and an empty list.
  return model::SparqlTargetType{
      rdf::Term(node), std::move(parameters), std::move(selected), std::nullopt, {}};
}

}  // namespace engine::structural
