/*
 * Lowers a structural SHACL rule into a compiled Rule: SPARQL bodies become prepared CONSTRUCT
 * queries, a triple body becomes three node expressions, the sh:order value is read and condition
 * shapes are resolved to indices.
 */
#include <utility>
#include <variant>

#include "engine/compile/rule.hpp"
#include "engine/compile/target.hpp"
#include "rdf/try.hpp"

namespace engine::compile {

namespace model = shacl_structural_model;

namespace {

Result<Rule::Triple> lower_triple(model::TripleRule rule, const ShapeIndex& index) {
  // The three parts are lowered in order, and the first failure ends the rule.
  NodeExpression subject = VB_TRY(NodeExpression::lower(std::move(rule.subject), index));
  NodeExpression predicate = VB_TRY(NodeExpression::lower(std::move(rule.predicate), index));
  NodeExpression object = VB_TRY(NodeExpression::lower(std::move(rule.object), index));
  return Rule::Triple{std::move(subject), std::move(predicate), std::move(object)};
}

}  // namespace

Result<Rule> lower_rule(const rdf::Dataset& shapes, model::ShaclRule rule, const ShapeIndex& index,
                        sparql::NamespacePairs namespaces) {
  std::vector<NativeQuery> queries;
  std::optional<Rule::Triple> triple;
  for (model::RuleKind& body : rule.bodies) {
    // Any number of SPARQL bodies are kept in the order given; only one triple body is allowed.
    if (auto* sparql = std::get_if<model::RuleKind::Sparql>(&body.value)) {
      queries.push_back(VB_TRY(query(shapes, sparql->query, QueryKind::Construct, namespaces)));
      continue;
    }
    // A second triple body fails the rule rather than replacing the first.
    if (triple) return fail(Error::invalid("Multiple TripleRule bodies"));
    triple =
        VB_TRY(lower_triple(std::move(*std::get<model::RuleKind::Triple>(body.value).rule), index));
  }
  Order rule_order = VB_TRY(order(rule.order, rule.node));
  std::vector<std::size_t> conditions;
  conditions.reserve(rule.conditions.size());
  for (const rdf::Term& condition : rule.conditions) {
    // A condition must be a shape node in the index; any other term fails the whole rule.
    auto found = index.find(condition);
    if (found == index.end()) return fail(Error::invalid("Unknown condition shape"));
    conditions.push_back(found->second);
  }
  // The rule is not sorted here; the shape's rules are ordered together once all are lowered.
  return Rule{.node = std::move(rule.node),
              .order = std::move(rule_order),
              .conditions = std::move(conditions),
              .queries = std::move(queries),
              .triple = std::move(triple),
              .deactivated = rule.deactivated};
}

}  // namespace engine::compile
