#pragma once

// Query runs for the engine tests: parsing that must succeed, and the pulled solutions of a
// result as N-Triples texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/error.hpp"
#include "query/parser.hpp"
#include "query/results.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine::fixtures {

inline query::Query parsed(std::string_view text) {
  auto query = query::parse_query(text);
  EXPECT_TRUE(query.has_value()) << (query ? "" : query.error().message);
  return query ? std::move(*query) : query::Query{};
}

// Every item of a solution sequence: a row of N-Triples texts ("" for unbound) or, at the end,
// the display text of the evaluation error that ended it.
struct Pulled {
  std::vector<std::vector<std::string>> rows;
  std::optional<std::string> error;
};

inline Pulled pull_all(query::Solutions& solutions) {
  Pulled pulled;
  while (auto item = solutions.next()) {
    if (!*item) {
      pulled.error = item->error().display();
      EXPECT_FALSE(solutions.next().has_value()) << "a sequence ends after its error";
      break;
    }
    std::vector<std::string>& row = pulled.rows.emplace_back();
    for (const auto& value : (**item).values) row.push_back(value ? rdf::to_ntriples(*value) : "");
  }
  return pulled;
}

// The pulled solutions of a run that must give solutions.
inline Pulled pull_all(Result<query::QueryResults> results) {
  if (!results) {
    ADD_FAILURE() << "run failed: " << results.error().display();
    return {};
  }
  auto* solutions = std::get_if<query::Solutions>(&*results);
  if (!solutions) {
    ADD_FAILURE() << "not a solution sequence";
    return {};
  }
  return pull_all(*solutions);
}

}  // namespace engine::fixtures
