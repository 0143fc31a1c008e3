#pragma once

#include <optional>
#include <string_view>

#include "engine/error.hpp"
#include "query/algebra.hpp"
#include "query/prepared_query.hpp"
#include "rdf/dataset.hpp"
#include "rdf/term.hpp"

namespace engine {

// The compiled form of a range or pair constraint's comparison: a one-row SELECT that binds ?ok
// to the comparison of ?value (and ?other) by SPARQL's rules. When the comparison is one
// operator between ?value and a constant or ?other, it is also kept in that form, so a value
// node can be compared without running the query; both give the same answer.
struct ComparisonQuery {
  struct Direct {
    query::Operator op = query::Operator::Less;
    std::optional<rdf::Term> constant;  // empty: compared with ?other
  };
  query::PreparedQuery prepared;
  std::optional<Direct> direct;
};

namespace constraints {

// Parses and prepares "SELECT ?value ?other (<expression> AS ?ok) WHERE {}"; a text that does
// not parse is Invalid "Constraint expression: {}" with the parser's message.
Result<ComparisonQuery> expression(std::string_view expression_text);

}  // namespace constraints

namespace value {

// Whether the comparison holds for the value node (and the other node): true only when ?ok is
// the literal true typed xsd:boolean; a comparison SPARQL cannot make gives false.
Result<bool> expression(const ComparisonQuery& comparison, const rdf::Dataset& dataset,
                        rdf::TermView value, std::optional<rdf::TermView> other = std::nullopt);

// The same answer by running the prepared query with the terms substituted.
Result<bool> expression_by_query(const ComparisonQuery& comparison, const rdf::Dataset& dataset,
                                 rdf::TermView value, std::optional<rdf::TermView> other);

}  // namespace value

}  // namespace engine
