#pragma once

// Small hand-built RDF for the engine tests: terms by prefixed name, triples added to a dataset,
// and a comparison of default graphs up to blank-node relabelling.

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/dataset.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/term.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::hand_built {

inline constexpr std::string_view kEx = "http://example.org/";

// An IRI from a prefixed name with one of ex, rdf, rdfs, owl, xsd or sh; anything else as is.
inline rdf::Term iri(std::string_view name) {
  const std::pair<std::string_view, std::string_view> prefixes[] = {{"ex:", kEx},
                                                                    {"rdf:", rdf::vocab::kRdf},
                                                                    {"rdfs:", rdf::vocab::kRdfs},
                                                                    {"owl:", rdf::vocab::kOwl},
                                                                    {"xsd:", rdf::vocab::kXsd},
                                                                    {"sh:", rdf::vocab::kSh}};
  for (const auto& [prefix, name_space] : prefixes) {
    if (name.starts_with(prefix)) {
      return rdf::Term::iri(std::string(name_space) + std::string(name.substr(prefix.size())));
    }
  }
  return rdf::Term::iri(std::string(name));
}

inline rdf::Term blank(std::string_view label) {
  return rdf::Term::blank(std::string(label));
}
inline rdf::Term literal(std::string_view text) {
  return rdf::Term::literal(std::string(text));
}
inline rdf::Term typed(std::string_view text, std::string_view datatype) {
  return rdf::Term::typed(std::string(text), iri(datatype).value());
}
inline rdf::Term tagged(std::string_view text, std::string_view language) {
  return rdf::Term::tagged(std::string(text), std::string(language));
}

// A term from short text: "_:b" a blank node, "\"text\"" a simple literal, else a prefixed name.
inline rdf::Term term(std::string_view text) {
  if (text.starts_with("_:")) return blank(text.substr(2));
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return literal(text.substr(1, text.size() - 2));
  }
  return iri(text);
}

inline void add(rdf::Dataset& dataset, const rdf::Term& s, const rdf::Term& p, const rdf::Term& o,
                std::optional<rdf::Term> graph = std::nullopt) {
  dataset.insert(
      rdf::QuadView{s, p, o, graph ? std::optional<rdf::TermView>(graph->view()) : std::nullopt});
}

inline void add(rdf::Dataset& dataset, std::string_view s, std::string_view p, std::string_view o,
                std::optional<std::string_view> graph = std::nullopt) {
  add(dataset, term(s), term(p), term(o),
      graph ? std::optional<rdf::Term>(term(*graph)) : std::nullopt);
}

using Triple = std::array<rdf::Term, 3>;

inline std::vector<Triple> default_graph(const rdf::Dataset& dataset) {
  std::vector<Triple> triples;
  dataset.for_each({.g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
    const rdf::QuadView v = dataset.quad(q);
    triples.push_back({rdf::Term(v.subject), rdf::Term(v.predicate), rdf::Term(v.object)});
  });
  return triples;
}

inline std::vector<std::string> blank_labels(const std::vector<Triple>& triples) {
  std::set<std::string> labels;
  for (const Triple& t : triples)
    for (const rdf::Term& x : t)
      if (x.is_blank()) labels.insert(x.value());
  return {labels.begin(), labels.end()};
}

// The N-Triples lines of the triples, blank labels renamed through `rename`.
template <typename Rename>
std::set<std::string> lines(const std::vector<Triple>& triples, Rename rename) {
  std::set<std::string> out;
  for (const Triple& t : triples) {
    std::string line;
    for (const rdf::Term& x : t) {
      rdf::write_term(line, x.is_blank() ? rdf::Term::blank(rename(x.value())) : x);
      line += ' ';
    }
    out.insert(line);
  }
  return out;
}

// Whether the default graphs hold the same triples up to a renaming of blank nodes. Tries every
// renaming, so it suits the few blank nodes of a test.
inline bool isomorphic(const rdf::Dataset& actual, const rdf::Dataset& expected) {
  const std::vector<Triple> a = default_graph(actual), e = default_graph(expected);
  std::vector<std::string> a_labels = blank_labels(a);
  const std::vector<std::string> e_labels = blank_labels(e);
  if (a.size() != e.size() || a_labels.size() != e_labels.size()) return false;
  const std::set<std::string> want = lines(e, [](const std::string& l) { return l; });
  do {
    auto rename = [&](const std::string& label) {
      auto at = std::ranges::find(a_labels, label) - a_labels.begin();
      return e_labels[static_cast<std::size_t>(at)];
    };
    if (lines(a, rename) == want) return true;
  } while (std::ranges::next_permutation(a_labels).found);
  return false;
}

// The default graph as sorted N-Triples lines, for failure messages.
inline std::string dump(const rdf::Dataset& dataset) {
  std::string out;
  for (const std::string& line :
       lines(default_graph(dataset), [](const std::string& l) { return l; })) {
    out += line + "\n";
  }
  return out;
}

}  // namespace engine::hand_built
