// Queries whose trees are taller than a small thread's stack can walk: every stage either works
// or ends in its own error, and copying or dropping such a tree never recurses (the sanitizers and
// the 256 KiB threads watch).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/parser.hpp"
#include "query/prepared_query.hpp"
#include "query/printer.hpp"
#include "rdf/dataset.hpp"
#include "rdf/small_stack.hpp"

namespace query {
namespace {

using rdf::testing::on_small_stack;

std::string repeated(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Trees about 2,000 levels tall that the parser builds without recursing: chains of operators,
// OPTIONALs, UNIONs and path steps.
std::vector<std::string> tall_queries() {
  return {
      "SELECT (1" + repeated(" + 1", 2040) + " AS ?sum) {}",
      "SELECT * { BIND(1 AS ?x)" + repeated(" OPTIONAL { BIND(2 AS ?y) }", 2040) + " }",
      "SELECT * { { BIND(1 AS ?x) }" + repeated(" UNION { BIND(1 AS ?x) }", 2040) + " }",
      "ASK { FILTER(false" + repeated(" || false", 2040) + ") }",
      "ASK { ?s <http://p/>" + repeated("|<http://p/>", 2040) + " ?o }",
      "ASK { <http://a/> (<http://p/>" + repeated("/<http://p/>", 2040) + ")* ?o }",
  };
}

// The first item of a run: a solution or true, an error message, or "end".
std::string first_item(const PreparedQuery& query, const rdf::Dataset& dataset) {
  auto results = query.execute(dataset);
  if (!results) return results.error().display();
  if (const bool* answer = std::get_if<bool>(&*results)) return *answer ? "true" : "false";
  auto item = std::get<Solutions>(*results).next();
  if (!item) return "end";
  return *item ? "solution" : item->error().display();
}

TEST(DeepQuery, TallTreesEndInTheRunsErrorOnASmallStack) {
  // Paths are walked only from terms the graph holds.
  rdf::Dataset dataset;
  dataset.insert(rdf::QuadView{rdf::TermView::iri("http://a/"), rdf::TermView::iri("http://p/"),
                               rdf::TermView::iri("http://a/"), std::nullopt});
  for (const std::string& text : tall_queries()) {
    auto parsed = parse_query(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const PreparedQuery prepared(std::move(*parsed));
    EXPECT_EQ(on_small_stack([&] { return first_item(prepared, dataset); }),
              "the query is nested too deeply for the thread's stack")
        << text.substr(0, 60);
  }
}

TEST(DeepQuery, PlanningOnASmallStackFailsEveryRun) {
  const rdf::Dataset dataset;
  for (const std::string& text : tall_queries()) {
    const std::string first = on_small_stack([&] {
      auto parsed = parse_query(text);
      if (!parsed) return parsed.error().message;
      return first_item(PreparedQuery(std::move(*parsed)), dataset);
    });
    EXPECT_EQ(first, "the query is nested too deeply to plan on the thread's stack")
        << text.substr(0, 60);
  }
}

TEST(DeepQuery, TallTreesCopyAndDieOnASmallStack) {
  for (const std::string& text : tall_queries()) {
    auto parsed = parse_query(text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const Query& query = *parsed;
    const Query copy = on_small_stack([&] {
      Query copy = query;
      copy = query;
      EXPECT_EQ(in_scope_variables(copy.pattern), in_scope_variables(query.pattern));
      return copy;
    });
    EXPECT_EQ(to_sse(copy), to_sse(query));  // printed on the large stack
  }
  // A plan made on a large stack may be dropped on a small one.
  auto parsed = parse_query(tall_queries().front());
  ASSERT_TRUE(parsed);
  auto prepared = std::make_unique<PreparedQuery>(std::move(*parsed));
  on_small_stack([&] {
    prepared.reset();
    return 0;
  });
}

TEST(DeepQuery, NestingEndsInAParseErrorOnASmallStack) {
  const std::string nested[] = {
      "ASK " + repeated("{ ", 250) + repeated("} ", 250),
      "ASK { FILTER(" + repeated("(", 250) + "1" + repeated(")", 250) + ") }",
      "ASK { ?s " + repeated("(", 120) + "<http://p/>" + repeated(")", 120) + " ?o }",
      "ASK { FILTER(" + repeated("EXISTS { FILTER(", 60) + "1" + repeated(") }", 60) + ") }",
      // A sequence path is split into triples step by step.
      "ASK { ?s <http://p/>" + repeated("/<http://p/>", 2000) + " ?o }",
  };
  for (const std::string& text : nested) {
    ASSERT_TRUE(parse_query(text)) << text.substr(0, 60);
    const std::string message = on_small_stack([&] {
      auto parsed = parse_query(text);
      return parsed ? std::string("<parsed>") : parsed.error().message;
    });
    EXPECT_TRUE(message.starts_with("Parser error at line 1 column ")) << message;
    EXPECT_TRUE(message.ends_with(": the query nests too deeply for the thread's stack"))
        << message;
  }
}

// On a large stack the same shapes still evaluate, at heights a sanitized build can walk.
TEST(DeepQuery, TallTreesEvaluateOnALargeStack) {
  const rdf::Dataset dataset;
  auto parsed = parse_query("SELECT (1" + repeated(" + 1", 300) + " AS ?sum) {}");
  ASSERT_TRUE(parsed);
  auto results = PreparedQuery(std::move(*parsed)).execute(dataset);
  ASSERT_TRUE(results);
  auto item = std::get<Solutions>(*results).next();
  ASSERT_TRUE(item && *item);
  ASSERT_TRUE((*item)->values[0]);
  EXPECT_EQ((*item)->values[0]->value, "301");
}

}  // namespace
}  // namespace query
