#pragma once

#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "rdf/reader.hpp"

namespace rdf {

// Collects a document's prefix declarations: each prefix once, in order of first declaration,
// with the namespace it was last declared with.
class DeclaredPrefixes {
 public:
  void declare(std::string_view prefix, std::string_view ns) {
    auto [it, inserted] = index_.try_emplace(std::string(prefix), prefixes_.size());
    if (inserted) {
      prefixes_.emplace_back(std::string(prefix), std::string(ns));
    } else {
      prefixes_[it->second].second = ns;
    }
  }

  Prefixes take() { return std::move(prefixes_); }

 private:
  Prefixes prefixes_;
  absl::flat_hash_map<std::string, std::size_t> index_;
};

}  // namespace rdf
