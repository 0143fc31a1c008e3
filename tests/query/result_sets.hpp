#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/term.hpp"

// The W3C result formats the conformance runner compares against: SPARQL Query Results XML
// (.srx), JSON (.srj), TSV and CSV, and result sets written in RDF.
namespace query::testing {

struct ResultSet {
  std::vector<std::string> variables;
  std::vector<std::map<std::string, rdf::Term>> rows;
  std::optional<bool> boolean;  // ASK results
};

std::optional<ResultSet> read_srx(std::string_view text);
std::optional<ResultSet> read_srj(std::string_view text);
std::optional<ResultSet> read_tsv(std::string_view text);
// CSV keeps no types: every value reads as a simple literal, blank nodes as "_:" labels.
std::optional<ResultSet> read_csv(std::string_view text);
// A result set in the result-set vocabulary, given as the quads of its graph.
std::optional<ResultSet> read_rdf_results(const std::vector<rdf::Quad>& quads);

// CSV's view of a result set: every IRI and literal reduced to its text.
ResultSet as_csv(const ResultSet& results);

// The ORDER BY keys of a query, in order: a variable's name, or none for any other expression.
using OrderKeys = std::vector<std::optional<std::string>>;

// Why two result sets differ, or an empty string when they are the same: the same variables (as
// a set) and the same multiset of solutions up to a renaming of blank nodes. With ORDER BY keys
// the solutions must also come in the expected order, except that solutions tied on every key
// may come in any order among themselves; an expression key shows no ties, so there the order
// must match row by row.
std::string compare_results(const ResultSet& expected, const ResultSet& actual,
                            const std::optional<OrderKeys>& order = std::nullopt);

}  // namespace query::testing
