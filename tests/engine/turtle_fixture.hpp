/*
 * Builds RDF test inputs and makes failing terms readable. turtle() puts a fixed block of prefix
 * directives in front of a Turtle body and parses the whole text, while ex(), sh() and blank()
 * build single terms in the same namespaces. PrintTo lets GoogleTest print a Term as its N-Triples
 * text. A body that does not parse records a non-fatal test failure and gives back an empty
 * dataset.
 */
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/graph.hpp"
#include "rdf/dataset.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/syntax.hpp"

namespace rdf {

// Terms in test failures print as N-Triples.
inline void PrintTo(const Term& term, std::ostream* out) {
  *out << to_ntriples(term);
}

}  // namespace rdf

namespace engine::testing {

inline constexpr std::string_view kPrefixes =
    "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
    "@prefix ex: <http://example.org/> .\n";

// A dataset from Turtle text with the usual prefixes declared (sh, rdf, rdfs, owl, xsd, ex).
inline rdf::Dataset turtle(std::string_view body) {
  std::string text(kPrefixes);
  text += body;
  // Parsed as TriG, which also accepts plain Turtle, so a body may hold named graph blocks as
  // well.
  auto parsed = graph::parse_dataset(text, rdf::Syntax::TriG, std::nullopt);
  if (!parsed) {
    ADD_FAILURE() << "fixture does not parse: " << parsed.error().display() << "\n" << body;
    return {};
  }
  return std::move(*parsed);
}

// These must match the sh and ex entries in kPrefixes, so that a term from sh() or ex() equals the
// one a fixture writes with that prefix.
inline constexpr std::string_view kSh = "http://www.w3.org/ns/shacl#";
inline constexpr std::string_view kEx = "http://example.org/";

inline rdf::Term ex(std::string_view local) {
  return rdf::Term::iri(std::string(kEx) + std::string(local));
}
inline rdf::Term sh(std::string_view local) {
  return rdf::Term::iri(std::string(kSh) + std::string(local));
}
inline rdf::Term blank(std::string_view label) {
  return rdf::Term::blank(std::string(label));
}

}  // namespace engine::testing
