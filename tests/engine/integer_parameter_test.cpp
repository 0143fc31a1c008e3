/*
 * Tests how integer-valued SHACL parameters are parsed from RDF literals, and how Unicode decimal
 * digits are valued. Every case goes through `read`, which runs `integer` on a term and gives
 * either the canonical text of the value or its error message with an "error: " prefix, so each
 * check compares one string. The cases cover three things: lexical forms, which datatypes each
 * parameter name accepts, and how `allows` compares a parsed value with a 64-bit count when the
 * value is used as a minimum or a maximum. Values past 64 bits keep their exact text throughout.
 */
#include "engine/constraints/integer_parameter.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/constraints/decimal_digit.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine::constraints {
namespace {

// Namespace prefix for XML Schema datatypes; `typed` appends a local name to it, so "integer"
// yields xsd:integer.
const std::string kXsd = "http://www.w3.org/2001/XMLSchema#";

rdf::Term typed(const std::string& lexical, const std::string& xsd_local) {
  return rdf::Term::typed(lexical, kXsd + xsd_local);
}

// The text form of the parsed value, or the error message.
std::string read(rdf::Term term, const char* local_name) {
  // The local name both selects the datatypes that are accepted and appears in the error message
  // as sh:<local_name>, as the next test shows.
  auto parsed = integer(std::move(term), local_name);
  if (!parsed) return "error: " + parsed.error().message();
  return parsed->text();
}

// Accepted forms are reduced to canonical text: a leading sign and leading zeros are dropped, "-0"
// becomes "0", and single underscores between digits are removed, so "1_2_3" reads as 123.
TEST(IntegerParameter, LexicalForms) {
  const std::pair<const char*, const char*> cases[] = {
      {" 5 ", "5"},
      {"+5", "5"},
      {"05", "5"},
      {"007", "7"},
      {"1_000", "1000"},
      {"1_2_3", "123"},
      {"-0", "0"},
      {"\u00a05\u2003", "5"},                            // Unicode white space around
      {"\u0661\u0662", "12"},                            // Arabic-Indic digits
      {"1\uff12", "12"},                                 // ASCII mixed with a full-width digit
      {"\U0001D7D8\U0001D7E1", "9"},                     // mathematical double-struck 0 and 9
      {"18446744073709551616", "18446744073709551616"},  // 2^64
  };
  for (const auto& [lexical, text] : cases) {
    // minCount is the strictest parameter name, accepting only xsd:integer, so these cases pass on
    // the lexical form alone.
    EXPECT_EQ(read(typed(lexical, "integer"), "minCount"), text) << lexical;
  }
  // The rejected forms are doubled, leading or trailing underscores, a lone sign, empty or blank
  // text, a space after the sign, a decimal point, an exponent, a doubled sign and an invalid
  // byte.
  for (const char* lexical : {"1__000", "_1", "1_", "+_1", "+", "-", "", "  ", "1.0", "- 5", "5a",
                              "1e3", "++1", "\xff"}) {
    // The message ends with the N-Triples form of the original term, not with its lexical text
    // alone.
    EXPECT_EQ(read(typed(lexical, "integer"), "minLength"),
              "error: Invalid integer parameter sh:minLength: " +
                  rdf::to_ntriples(typed(lexical, "integer")))
        << lexical;
  }
}

// For each term, the expected text or no (rejected) is given per pair of parameter names. Count
// parameters accept only xsd:integer. Length parameters also accept other integer datatypes; "300"
// as unsignedByte is accepted there as 300. Qualified counts also take negative values and
// xsd:boolean, which reads as True or False.
TEST(IntegerParameter, AcceptedDatatypesByParameter) {
  struct Case {
    rdf::Term term;
    const char* count;      // minCount and maxCount
    const char* length;     // minLength and maxLength
    const char* qualified;  // qualifiedMinCount and qualifiedMaxCount
  };
  // A null expectation stands for the error message that `wanted` builds below.
  const char* no = nullptr;
  const Case cases[] = {
      {typed("5", "integer"), "5", "5", "5"},
      {typed("5", "int"), no, "5", "5"},
      {typed("5", "nonNegativeInteger"), no, "5", "5"},
      {typed("300", "unsignedByte"), no, "300", "300"},
      {typed("5", "byte"), no, no, "5"},
      {typed("-5", "negativeInteger"), no, no, "-5"},
      {typed("-1", "integer"), no, no, "-1"},
      {typed("-5", "unsignedInt"), no, no, "-5"},
      {typed("true", "boolean"), no, no, "True"},
      {typed("1", "boolean"), no, no, "True"},
      {typed("0", "boolean"), no, no, "False"},
      {typed("false", "boolean"), no, no, "False"},
      {typed(" true", "boolean"), no, no, no},
      {typed("True", "boolean"), no, no, no},
      {typed("5", "decimal"), no, no, no},
      {rdf::Term::literal("5"), no, no, no},
      {rdf::Term::tagged("5", "en"), no, no, no},
      {rdf::Term::typed("5", "http://example.org/integer"), no, no, no},
      {rdf::Term::iri("http://example.org/5"), no, no, no},
  };
  for (const Case& c : cases) {
    // Used both in the expected error message and in the failure trace.
    const std::string term_text = rdf::to_ntriples(c.term);
    const std::pair<const char*, const char*> groups[] = {{"minCount", c.count},
                                                          {"maxCount", c.count},
                                                          {"minLength", c.length},
                                                          {"maxLength", c.length},
                                                          {"qualifiedMinCount", c.qualified},
                                                          {"qualifiedMaxCount", c.qualified}};
    for (const auto& [local_name, expected] : groups) {
      const std::string wanted =
          expected
              ? std::string(expected)
              : "error: Invalid integer parameter sh:" + std::string(local_name) + ": " + term_text;
      EXPECT_EQ(read(c.term, local_name), wanted) << term_text << " as " << local_name;
    }
  }
}

// `allows(count, true)` treats the parameter as a minimum and holds when count >= value; with
// false it is a maximum and holds when count <= value. For "3" against 2, the minimum fails and
// the maximum holds. Values beyond the 64-bit range compare exactly: 2^64 as a minimum refuses the
// largest count, while -2^64 as a maximum refuses 0.
TEST(IntegerParameter, AllowsComparesExactly) {
  const std::string hundred_nines(100, '9');
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* lexical;
    std::uint64_t count;
    bool as_min;
    bool as_max;
  };
  const Case cases[] = {
      {"3", 2, false, true},
      {"3", 3, true, true},
      {"3", 4, true, false},
      {"-1", 0, true, false},
      {"18446744073709551615", kMax, true, true},
      {"18446744073709551616", kMax, false, true},
      {"-18446744073709551616", 0, true, false},
      {hundred_nines.c_str(), kMax, false, true},
  };
  for (const Case& c : cases) {
    // qualifiedMinCount is used because it is the parameter name that accepts the negative values
    // in the table.
    auto parameter = integer(typed(c.lexical, "integer"), "qualifiedMinCount");
    ASSERT_TRUE(parameter) << c.lexical;
    EXPECT_EQ(parameter->allows(c.count, true), c.as_min) << c.lexical << " vs " << c.count;
    EXPECT_EQ(parameter->allows(c.count, false), c.as_max) << c.lexical << " vs " << c.count;
  }
  // A 100-digit value keeps its exact text, and the parameter's `literal` member still equals the
  // term it was read from.
  auto hundred_digits = integer(typed("1" + std::string(99, '0'), "integer"), "maxCount");
  ASSERT_TRUE(hundred_digits);
  EXPECT_EQ(hundred_digits->text(), "1" + std::string(99, '0'));
  EXPECT_EQ(hundred_digits->literal, typed("1" + std::string(99, '0'), "integer"));
}

// `decimal_digit` gives the value of a character of the Unicode category Nd and nullopt for any
// other character.
TEST(DecimalDigit, ValuesAcrossScripts) {
  EXPECT_EQ(decimal_digit(U'7'), 7);
  EXPECT_EQ(decimal_digit(U'\u0669'), 9);      // Arabic-Indic nine
  EXPECT_EQ(decimal_digit(U'\u0966'), 0);      // Devanagari zero
  EXPECT_EQ(decimal_digit(U'\U0001D7CE'), 0);  // start of the merged mathematical digit runs
  EXPECT_EQ(decimal_digit(U'\U0001D7FF'), 9);  // end of them
  EXPECT_EQ(decimal_digit(U'a'), std::nullopt);
  EXPECT_EQ(decimal_digit(U'\u00b2'), std::nullopt);  // superscript two is No, not Nd
  EXPECT_EQ(decimal_digit(U'\u2160'), std::nullopt);  // Roman numeral one is Nl
}

}  // namespace
}  // namespace engine::constraints
