#include "query/walk.hpp"

#include <gtest/gtest.h>

#include "parse_helpers.hpp"

namespace query {
namespace {

// A rewrite of the kind later stages make: every REGEX, wherever it stands (also inside EXISTS
// and aggregates), becomes a call of an extension function with the same arguments.
struct RegexRedirect {
  int rewritten = 0;

  // Visits this node's own expressions first, then recurses into each child pattern.
  void pattern(GraphPattern& node) {
    for_each_expression(node, [this](Expression& e) { expression(e); });
    for_each_child_pattern(node, [this](GraphPattern& child) { pattern(child); });
  }
  void expression(Expression& node) {
    // Operands are rewritten before the node itself, so nested calls are reached before any
    // replacement; the pattern inside EXISTS is walked through pattern().
    for_each_operand(node, [this](Expression& operand) { expression(operand); });
    if (auto* exists = std::get_if<Exists>(&node.value)) pattern(*exists->pattern);
    if (auto* regex = std::get_if<Regex>(&node.value)) {
      // The arguments are moved into the new call, and the assignment then replaces the Regex held
      // in the variant.
      node.value = FunctionCall{"urn:regex", std::move(regex->arguments)};
      ++rewritten;
    }
  }
};

TEST(Walk, ReachesEveryExpressionForAnInPlaceRewrite) {
  auto parsed = parse_query(
      "SELECT ?s (SAMPLE(REGEX(?o, 'a')) AS ?m) { ?s ?p ?o OPTIONAL { ?o ?q ?r FILTER(REGEX(?r, "
      "'b')) } "
      "FILTER NOT EXISTS { ?s ?p ?x FILTER(REGEX(?x, 'c', 'i')) } } GROUP BY ?s "
      "ORDER BY (REGEX(STR(?s), 'd'))");
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  RegexRedirect redirect;
  redirect.pattern(parsed->pattern);
  // Four REGEX calls: in the SAMPLE aggregate, the OPTIONAL filter, the NOT EXISTS filter and the
  // ORDER BY key.
  EXPECT_EQ(redirect.rewritten, 4);
  EXPECT_EQ(to_sse(parsed->pattern), R"((project (?s ?m)
  (order ((<urn:regex> (str ?s) "d"))
    (extend (?m ?.agg0)
      (group (?s) ((?.agg0 (sample (<urn:regex> ?o "a"))))
        (filter (! (exists (filter (<urn:regex> ?x "c" "i") (bgp (?s ?p ?x)))))
          (leftjoin
            (bgp (?s ?p ?o))
            (bgp (?o ?q ?r)) (<urn:regex> ?r "b"))))))))");
}

TEST(Walk, VisitsChildrenInOrderOnConstTrees) {
  const auto parsed = parse_query("ASK { { ?a ?b ?c } UNION { ?d ?e ?f } MINUS { ?g ?h ?i } }");
  ASSERT_TRUE(parsed.has_value());
  std::vector<std::string> seen;
  for_each_child_pattern(parsed->pattern,
                         [&](const GraphPattern& child) { seen.push_back(to_sse(child)); });
  // The top node is the MINUS, whose two children are the UNION and the MINUS pattern, visited
  // left to right.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "(bgp (?g ?h ?i))");
  EXPECT_EQ(seen[0].substr(0, 6), "(union");
}

}  // namespace
}  // namespace query
