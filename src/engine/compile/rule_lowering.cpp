#include <utility>
#include <variant>

#include "engine/compile/rule.hpp"
#include "engine/compile/target.hpp"

namespace engine::compile {

namespace model = shacl_structural_model;

namespace {

Result<Rule::Triple> lower_triple(model::TripleRule rule, const ShapeIndex& index) {
  auto subject = NodeExpression::lower(std::move(rule.subject), index);
  if (!subject) return fail(std::move(subject.error()));
  auto predicate = NodeExpression::lower(std::move(rule.predicate), index);
  if (!predicate) return fail(std::move(predicate.error()));
  auto object = NodeExpression::lower(std::move(rule.object), index);
  if (!object) return fail(std::move(object.error()));
  return Rule::Triple{std::move(*subject), std::move(*predicate), std::move(*object)};
}

}  // namespace

Result<Rule> lower_rule(const rdf::Dataset& shapes, model::ShaclRule rule, const ShapeIndex& index,
                        sparql::NamespacePairs namespaces) {
  std::vector<NativeQuery> queries;
  std::optional<Rule::Triple> triple;
  for (model::RuleKind& body : rule.bodies) {
    if (auto* sparql = std::get_if<model::RuleKind::Sparql>(&body.value)) {
      auto prepared = query(shapes, sparql->query, QueryKind::Construct, namespaces);
      if (!prepared) return fail(std::move(prepared.error()));
      queries.push_back(std::move(*prepared));
      continue;
    }
    if (triple) return fail(Error::invalid("Multiple TripleRule bodies"));
    auto lowered =
        lower_triple(std::move(*std::get<model::RuleKind::Triple>(body.value).rule), index);
    if (!lowered) return fail(std::move(lowered.error()));
    triple = std::move(*lowered);
  }
  auto rule_order = order(rule.order, rule.node);
  if (!rule_order) return fail(std::move(rule_order.error()));
  std::vector<std::size_t> conditions;
  conditions.reserve(rule.conditions.size());
  for (const rdf::Term& condition : rule.conditions) {
    auto found = index.find(condition);
    if (found == index.end()) return fail(Error::invalid("Unknown condition shape"));
    conditions.push_back(found->second);
  }
  return Rule{.node = std::move(rule.node),
              .order = std::move(*rule_order),
              .conditions = std::move(conditions),
              .queries = std::move(queries),
              .triple = std::move(triple),
              .deactivated = rule.deactivated};
}

}  // namespace engine::compile
