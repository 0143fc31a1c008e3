#include "rdf/xml_entity_nesting.hpp"

#include <algorithm>

namespace rdf {

namespace {

// The names of the "&name;" references in a replacement text. Character references were expanded
// when the entity was declared; what they produced is read as markup when the entity is used, so
// it counts like any other text.
std::vector<std::string_view> referenced_names(std::string_view text) {
  std::vector<std::string_view> names;
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at)) {
    const std::size_t end = text.find(';', at + 1);
    if (end == std::string_view::npos) break;
    if (text[at + 1] != '#') names.push_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return names;
}

}  // namespace

bool XmlEntityNesting::declare(std::string_view name, std::string_view text, std::size_t limit) {
  const std::string own(name);
  if (depth_.contains(own)) return true;  // the first declaration binds
  std::size_t depth = 1;
  for (std::string_view referenced : referenced_names(text)) {
    const std::string key(referenced);
    if (const auto found = depth_.find(key); found != depth_.end()) {
      depth = std::max(depth, found->second + 1);
    }
    referrers_[key].push_back(own);
  }
  depth_.emplace(own, depth);
  if (depth > limit) return false;
  // Each raise lifts a depth by at least one and the limit stops them, so this ends, cycles too.
  std::vector<std::string> raised = {own};
  while (!raised.empty()) {
    const std::string entity = std::move(raised.back());
    raised.pop_back();
    const auto referring = referrers_.find(entity);
    if (referring == referrers_.end()) continue;
    const std::size_t deeper = depth_.at(entity) + 1;
    for (const std::string& referrer : referring->second) {
      std::size_t& current = depth_.at(referrer);
      if (current >= deeper) continue;
      if (deeper > limit) return false;
      current = deeper;
      raised.push_back(referrer);
    }
  }
  return true;
}

}  // namespace rdf
