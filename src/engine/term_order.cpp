/*
 * Gives terms a repeatable order by comparing their N-Triples text. sort_by_key computes each text
 * once, sorts the (text, item) pairs stably, and then moves the items back in the new order.
 */
#include "engine/term_order.hpp"

#include <algorithm>
#include <utility>

#include "rdf/ntriples_writer.hpp"

namespace engine {

namespace {

// Sorts items by a text computed once per item.
template <typename Item, typename TextOf>
void sort_by_key(std::vector<Item>& items, TextOf text_of) {
  // With zero or one item the order is already final, so no keys are built.
  if (items.size() < 2) return;
  std::vector<std::pair<std::string, Item>> keyed;
  keyed.reserve(items.size());
  for (Item& item : items) keyed.emplace_back(text_of(item), std::move(item));
  // The stable sort keeps items with equal text in their input order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = std::move(keyed[i].second);
}

}  // namespace

std::string ordering_text(rdf::TermView term) {
  // Clearing the datatype writes "a"^^xsd:string as "a", so the explicit form and the simple
  // literal get the same key.
  if (term.datatype == rdf::kXsdString) term.datatype = {};
  return rdf::to_ntriples(term);
}

void sort_by_text(std::vector<rdf::Term>& terms) {
  sort_by_key(terms, [](const rdf::Term& term) { return ordering_text(term); });
}

void sort_by_text(std::vector<rdf::TermId>& ids, const rdf::Dataset& dataset) {
  sort_by_key(ids, [&](rdf::TermId id) { return ordering_text(dataset.term(id)); });
}

}  // namespace engine
