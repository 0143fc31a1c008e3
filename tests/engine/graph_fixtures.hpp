#pragma once

// Small RDF for the engine tests: terms by prefixed name, triples added one by one or read from
// TriG text, and a comparison of datasets up to blank-node relabelling.

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/parse.hpp"
#include "rdf/dataset.hpp"
#include "rdf/isomorphism.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/term.hpp"
#include "rdf/vocabulary.hpp"

namespace rdf {

// Terms in test failures print as N-Triples.
inline void PrintTo(const Term& term, std::ostream* out) {
  *out << to_ntriples(term);
}

}  // namespace rdf

namespace engine::fixtures {

inline constexpr std::string_view kEx = "http://example.org/";

inline constexpr std::pair<std::string_view, std::string_view> kPrefixes[] = {
    {"ex:", kEx},
    {"rdf:", rdf::vocab::kRdf},
    {"rdfs:", rdf::vocab::kRdfs},
    {"owl:", rdf::vocab::kOwl},
    {"xsd:", rdf::vocab::kXsd},
    {"sh:", rdf::vocab::kSh}};

// An IRI from a prefixed name with one of ex, rdf, rdfs, owl, xsd or sh; anything else as is.
inline rdf::Term iri(std::string_view name) {
  for (const auto& [prefix, name_space] : kPrefixes) {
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

// A TriG document (so Turtle too, and named graphs) with the prefixes ex, rdf, rdfs, owl, xsd
// and sh declared.
inline rdf::Dataset trig(std::string_view body) {
  std::string text;
  for (const auto& [prefix, name_space] : kPrefixes) {
    text += "@prefix " + std::string(prefix) + " <" + std::string(name_space) + "> .\n";
  }
  text += body;
  auto parsed = graph::parse_dataset(text, rdf::Syntax::TriG, std::nullopt);
  EXPECT_TRUE(parsed.has_value()) << parsed.error().display();
  return parsed ? std::move(*parsed) : rdf::Dataset();
}

inline std::vector<rdf::Quad> quads(const rdf::Dataset& dataset) {
  std::vector<rdf::Quad> out;
  dataset.for_each({}, [&](const rdf::QuadIds& ids) {
    const rdf::QuadView q = dataset.quad(ids);
    out.push_back({rdf::Term(q.subject), rdf::Term(q.predicate), rdf::Term(q.object),
                   q.graph ? std::optional<rdf::Term>(rdf::Term(*q.graph)) : std::nullopt});
  });
  return out;
}

// The text of a term with the fixture prefixes compacted; N-Triples for anything else.
inline std::string prefixed(rdf::TermView t) {
  for (const auto& [prefix, name_space] : kPrefixes) {
    if (t.is_iri() && t.value.starts_with(name_space)) {
      return std::string(prefix) + std::string(t.value.substr(name_space.size()));
    }
  }
  return rdf::to_ntriples(t);
}

// The quads of `after` that `before` lacks, as "s p o [g]" lines with prefixed names.
inline std::set<std::string> added(const rdf::Dataset& before, const rdf::Dataset& after) {
  std::set<std::string> lines;
  after.for_each({}, [&](const rdf::QuadIds& q) {
    const rdf::QuadView v = after.quad(q);
    if (before.contains(v)) return;
    std::string line = prefixed(v.subject) + " " + prefixed(v.predicate) + " " + prefixed(v.object);
    if (v.graph) line += " " + prefixed(*v.graph);
    lines.insert(line);
  });
  return lines;
}

// The quads as N-Quads lines, for failure messages.
inline std::string dump(const rdf::Dataset& dataset) {
  std::string out;
  for (const rdf::Quad& q : quads(dataset)) rdf::write_quad(out, q.view());
  return out;
}

// Whether two datasets hold the same quads up to a renaming of blank nodes.
inline ::testing::AssertionResult same_quads(const rdf::Dataset& actual,
                                             const rdf::Dataset& expected) {
  if (rdf::testing::Isomorphism::equal(quads(actual), quads(expected))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got\n" << dump(actual) << "expected\n" << dump(expected);
}

}  // namespace engine::fixtures
