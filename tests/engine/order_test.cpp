#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compile/rule.hpp"
#include "graph_fixtures.hpp"

namespace engine::compile {
namespace {

using fixtures::term;
using fixtures::typed;

// A failed parse is recorded as a test failure and still returns a default Order, so the test
// keeps running.
Order value_of(const char* lexical) {
  auto parsed = Order::parse(lexical);
  EXPECT_TRUE(parsed) << lexical;
  return parsed ? *parsed : Order();
}

Result<Order> order_of(std::optional<rdf::Term> term) {
  return order(term, fixtures::term("ex:S"));
}

TEST(ShapeOrder, AbsentIsZero) {
  auto absent = order_of(std::nullopt);
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent, value_of("0"));
}

TEST(ShapeOrder, NumericLiteralsAreReadByValue) {
  struct Case {
    const char* lexical;
    const char* datatype;
    const char* value;
  };
  // "1.5" typed as xsd:integer is accepted as 1.5, so the value is taken from the lexical form,
  // not checked against the datatype. "+2.50" and "1e2" show signs, trailing zeros and exponents
  // normalised to the same value.
  const Case cases[] = {
      {"1", "xsd:integer", "1"},       {"1.0", "xsd:decimal", "1"},
      {"1e0", "xsd:double", "1"},      {"1.5", "xsd:integer", "1.5"},
      {"1e2", "xsd:double", "100"},    {"-0.5", "xsd:float", "-0.5"},
      {"-0", "xsd:decimal", "0"},      {"0.000E7", "xsd:double", "0"},
      {"+2.50", "xsd:decimal", "2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lexical);
    auto read = order_of(typed(c.lexical, c.datatype));
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(*read, value_of(c.value));
  }
  EXPECT_LT(*order_of(typed("-0.5", "xsd:decimal")), value_of("0"));
}

TEST(ShapeOrder, Refusals) {
  // Only some numeric datatypes are read: xsd:int, xsd:string, plain and tagged literals, IRIs and
  // blank nodes all get the "must be numeric" message. A numeric datatype with a bad lexical form,
  // such as empty, a leading space, INF or NaN, gets "Invalid".
  const std::pair<rdf::Term, const char*> cases[] = {
      {fixtures::literal("2"), "sh:order must be numeric on <http://example.org/S>"},
      {fixtures::tagged("2", "en"), "sh:order must be numeric on <http://example.org/S>"},
      {typed("2", "xsd:int"), "sh:order must be numeric on <http://example.org/S>"},
      {typed("2", "xsd:string"), "sh:order must be numeric on <http://example.org/S>"},
      {term("ex:two"), "sh:order must be numeric on <http://example.org/S>"},
      {fixtures::blank("two"), "sh:order must be numeric on <http://example.org/S>"},
      {typed("abc", "xsd:decimal"), "Invalid sh:order on <http://example.org/S>"},
      {typed("INF", "xsd:double"), "Invalid sh:order on <http://example.org/S>"},
      {typed("NaN", "xsd:float"), "Invalid sh:order on <http://example.org/S>"},
      {typed("", "xsd:integer"), "Invalid sh:order on <http://example.org/S>"},
      {typed(" 1", "xsd:integer"), "Invalid sh:order on <http://example.org/S>"},
      {typed("1e", "xsd:double"), "Invalid sh:order on <http://example.org/S>"},
      {typed("1.2.3", "xsd:decimal"), "Invalid sh:order on <http://example.org/S>"},
  };
  for (const auto& [value, message] : cases) {
    SCOPED_TRACE(rdf::to_ntriples(value));
    auto read = order_of(value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(read.error().message(), message);
  }
  // The context node is named as N-Triples, blank nodes included.
  auto blank_context = order(fixtures::literal("2"), fixtures::blank("rule"));
  ASSERT_FALSE(blank_context);
  EXPECT_EQ(blank_context.error().message(), "sh:order must be numeric on _:rule");
}

// Exponents are never expanded into digits: huge ones of either sign are values that compare
// correctly, and one beyond 64 bits is refused, all at once.
TEST(ShapeOrder, ExtremeExponentsStayExact) {
  const auto read = [](const std::string& lexical) {
    auto value = order_of(typed(lexical, "xsd:double"));
    EXPECT_TRUE(value) << lexical;
    return value ? *value : Order();
  };
  const Order huge = read("1e999999999");
  const Order larger = read("1.0000000001e999999999");
  const Order tiny = read("1e-999999999");
  const Order negative_huge = read("-1e999999999");
  EXPECT_LT(read("1e999999998"), huge);
  EXPECT_LT(huge, larger);
  // 10e999999998 equals 1e999999999, so the mantissa and exponent are normalised before comparing.
  EXPECT_EQ(huge, read("10e999999998"));
  EXPECT_LT(value_of("0"), tiny);
  EXPECT_LT(tiny, value_of("1e-999999"));
  EXPECT_LT(negative_huge, value_of("-1"));
  EXPECT_LT(read("-1e-999999999"), value_of("0"));
  EXPECT_EQ(read("0e999999999999"), value_of("0"));
  EXPECT_EQ(read("0.00000000000000000000000000000000000000001e41"), value_of("1"));
  // These exponents lie at or beyond the 64-bit range, or need more digits, and each is refused as
  // Invalid instead of being read.
  for (const char* lexical :
       {"1e99999999999999999999", "1e-99999999999999999999", "1e9223372036854775807",
        "-1e-9223372036854775808", "1e18446744073709551616"}) {
    SCOPED_TRACE(lexical);
    auto value = order_of(typed(lexical, "xsd:double"));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message(), "Invalid sh:order on <http://example.org/S>");
  }
  // Many digits on both sides of the point cost only their length.
  const std::string long_value = std::string(200000, '9') + "." + std::string(200000, '9');
  EXPECT_LT(read(long_value), read("1e200000"));
  EXPECT_LT(read("9e199999"), read(long_value));
}

// Only node and order are set; sort_rules is checked on those two fields alone.
Rule rule(const char* node, const char* order_value) {
  Rule made;
  made.node = term(node);
  made.order = value_of(order_value);
  return made;
}

std::vector<std::string> nodes(const std::vector<Rule>& rules) {
  std::vector<std::string> out;
  for (const Rule& r : rules) out.push_back(rdf::to_ntriples(r.node));
  return out;
}

TEST(RuleOrder, ByOrderThenNodeText) {
  std::vector<Rule> rules;
  rules.push_back(rule("_:a", "1.0"));
  rules.push_back(rule("ex:half", "0.5"));
  rules.push_back(rule("ex:zero", "0"));
  rules.push_back(rule("ex:z", "1"));
  rules.push_back(rule("ex:minus", "-1"));
  rules.push_back(rule("ex:b", "1e0"));
  sort_rules(rules);
  EXPECT_EQ(nodes(rules),
            (std::vector<std::string>{"<http://example.org/minus>", "<http://example.org/zero>",
                                      "<http://example.org/half>", "<http://example.org/b>",
                                      "<http://example.org/z>", "_:a"}));
}

}  // namespace
}  // namespace engine::compile
