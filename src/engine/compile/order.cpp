/*
 * Reads sh:order terms into exact comparable values and sorts the rules of a shape by order, then
 * by rule node text.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/rule.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::compile {

namespace {

constexpr std::array<std::string_view, 4> kNumericDatatypes = {
    rdf::vocab::kXsdInteger, rdf::vocab::kXsdDecimal, "http://www.w3.org/2001/XMLSchema#float",
    rdf::vocab::kXsdDouble};

bool is_numeric(rdf::TermView term) {
  // Only these four exact datatype IRIs count, so a derived type such as "1"^^xsd:int, a plain
  // string or an IRI is rejected.
  return term.is_literal() &&
         std::ranges::find(kNumericDatatypes, term.effective_datatype()) != kNumericDatatypes.end();
}

}  // namespace

Result<Order> order(const std::optional<rdf::Term>& term, rdf::TermView context) {
  // An absent sh:order gives the default Order, which compares as 0.
  if (!term) return Order();
  if (!is_numeric(term->view())) {
    return fail(Error::invalid("sh:order must be numeric on " + rdf::to_ntriples(context)));
  }
  // The four datatypes share one exact reading, so 1, 1.0 and 1e0 are the same order.
  auto value = Order::parse(term->value());
  // Reached when the datatype is numeric but the lexical form is not, e.g. "abc"^^xsd:integer.
  if (!value) return fail(Error::invalid("Invalid sh:order on " + rdf::to_ntriples(context)));
  return std::move(*value);
}

void sort_rules(std::vector<Rule>& rules) {
  std::vector<std::string> texts;
  texts.reserve(rules.size());
  // Each rule node is serialised once here rather than on every comparison.
  for (const Rule& rule : rules) texts.push_back(rdf::to_ntriples(rule.node));
  std::vector<std::size_t> positions(rules.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  // Positions are sorted instead of the rules, and the rules are moved into their new places only
  // once the order is known.
  std::ranges::stable_sort(positions, [&](std::size_t a, std::size_t b) {
    if (const auto by_order = rules[a].order <=> rules[b].order; by_order != 0) {
      return by_order < 0;
    }
    return texts[a] < texts[b];
  });
  std::vector<Rule> sorted;
  sorted.reserve(rules.size());
  for (std::size_t position : positions) sorted.push_back(std::move(rules[position]));
  rules = std::move(sorted);
}

}  // namespace engine::compile
