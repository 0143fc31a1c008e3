#pragma once

#include <gtest/gtest.h>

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

// None when the file cannot be read: a test whose file is missing must fail, not read as empty.
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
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

// One folder of the suite with its manifest read; `base` is the IRI the folder's files are
// published under.
struct SuiteFolder {
  std::filesystem::path path;
  std::string base;
  ManifestGraph graph;

  std::vector<rdf::Term> entries() const {
    return graph.list(graph.value(rdf::Term::iri(base + "manifest.ttl"), kMf, "entries"));
  }
  std::filesystem::path local_file(const std::string& iri) const {
    return path / iri.substr(base.size());
  }
};

// Calls `visit` with every folder of the suite that has a manifest; a manifest that does not
// read is a test failure.
template <class Visit>
void for_each_suite_folder(Visit visit) {
  for (const auto& entry : std::filesystem::directory_iterator(kSparql11Suite)) {
    const std::filesystem::path manifest = entry.path() / "manifest.ttl";
    if (!std::filesystem::exists(manifest)) continue;
    SuiteFolder folder{
        entry.path(), std::string(kSparql11Base) + entry.path().filename().string() + "/", {}};
    const std::string manifest_iri = folder.base + "manifest.ttl";
    rdf::ReaderOptions options;
    options.base = manifest_iri;
    const auto text = read_file(manifest);
    if (!text) {
      ADD_FAILURE() << "cannot read " << manifest;
      continue;
    }
    const auto read = rdf::read_rdf(*text, rdf::Syntax::Turtle, options, folder.graph);
    if (!read) {
      ADD_FAILURE() << manifest << ": " << read.error().message;
      continue;
    }
    visit(folder);
  }
}

}  // namespace query::testing
