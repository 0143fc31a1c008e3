#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rdf/reader.hpp"

namespace rdf {

// Collects a document's prefix declarations: each prefix once, in order of first declaration,
// with the namespace it was last declared with. A declaration that runs out of memory changes
// nothing, so the collector stays whole on the way out of the failure (absl's hash maps do not
// survive a failed growth, hence the standard map).
class DeclaredPrefixes {
 public:
  void declare(std::string_view prefix, std::string_view ns) {
    if (auto it = index_.find(prefix); it != index_.end()) {
      prefixes_[it->second].second = ns;
      return;
    }
    std::pair<std::string, std::string> entry(prefix, ns);
    if (prefixes_.size() == prefixes_.capacity()) {
      prefixes_.reserve(std::max<std::size_t>(8, 2 * prefixes_.capacity()));
    }
    index_.emplace(entry.first, prefixes_.size());
    prefixes_.push_back(std::move(entry));  // within capacity: cannot fail
  }

  Prefixes take() { return std::move(prefixes_); }

 private:
  struct TextHash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  Prefixes prefixes_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

}  // namespace rdf
