#include "engine/graph/term_order.hpp"

#include <algorithm>
#include <utility>

#include "rdf/ntriples_writer.hpp"

namespace engine {

namespace {

rdf::TermView ordering_view(rdf::TermView term) {
  if (term.datatype == rdf::kXsdString) term.datatype = {};
  return term;
}

// Sorts items by a text computed once per item; the texts share one buffer.
template <typename Item, typename TextOf>
void sort_by_key(std::vector<Item>& items, TextOf text_of) {
  if (items.size() < 2) return;
  std::string texts;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset and length in texts
  spans.reserve(items.size());
  for (const Item& item : items) {
    const std::size_t offset = texts.size();
    rdf::write_term(texts, ordering_view(text_of(item)));
    spans.emplace_back(offset, texts.size() - offset);
  }
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto text = [&](std::size_t i) {
    return std::string_view(texts).substr(spans[i].first, spans[i].second);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return text(a) < text(b); });
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace

std::string ordering_text(rdf::TermView term) {
  return rdf::to_ntriples(ordering_view(term));
}

void sort_by_text(std::vector<rdf::Term>& terms) {
  sort_by_key(terms, [](const rdf::Term& term) { return term.view(); });
}

void sort_by_text(std::vector<rdf::TermId>& ids, const rdf::Dataset& dataset) {
  sort_by_key(ids, [&](rdf::TermId id) { return dataset.term(id); });
}

}  // namespace engine
