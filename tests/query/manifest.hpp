#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rdf/reader.hpp"

namespace query::testing {

inline constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kMf = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
inline constexpr std::string_view kQt = "http://www.w3.org/2001/sw/DataAccess/tests/test-query#";

// The SPARQL 1.1 query suite and the IRI its files are published under.
inline const std::filesystem::path kSparql11Suite =
    std::filesystem::path(VB_TESTSUITES_DIR) / "rdf-tests/sparql/sparql11";
inline constexpr std::string_view kSparql11Base =
    "https://w3c.github.io/rdf-tests/sparql/sparql11/";

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A manifest read as triples, looked up by subject and predicate.
class ManifestGraph final : public rdf::QuadSink {
 public:
  void on_quad(const rdf::QuadView& quad) override {
    objects_.emplace(std::pair(rdf::Term(quad.subject), std::string(quad.predicate.value)),
                     rdf::Term(quad.object));
  }

  std::optional<rdf::Term> value(const rdf::Term& subject, std::string_view ns,
                                 std::string_view local) const {
    const auto found = objects_.find({subject, std::string(ns) + std::string(local)});
    if (found == objects_.end()) return std::nullopt;
    return found->second;
  }

  std::vector<rdf::Term> values(const rdf::Term& subject, std::string_view ns,
                                std::string_view local) const {
    std::vector<rdf::Term> out;
    const auto [begin, end] = objects_.equal_range({subject, std::string(ns) + std::string(local)});
    for (auto it = begin; it != end; ++it) out.push_back(it->second);
    return out;
  }

  std::vector<rdf::Term> list(std::optional<rdf::Term> head) const {
    std::vector<rdf::Term> items;
    while (head && head->is_blank()) {
      if (auto first = value(*head, kRdf, "first")) items.push_back(*first);
      head = value(*head, kRdf, "rest");
    }
    return items;
  }

 private:
  std::multimap<std::pair<rdf::Term, std::string>, rdf::Term> objects_;
};

}  // namespace query::testing
