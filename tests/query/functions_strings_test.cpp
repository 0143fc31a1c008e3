/*
 * Checks the string builtins from one table of operator, argument notations and expected notation,
 * with "error" for a failed call. Rows cover counting and indexing by code point over multi-byte
 * UTF-8, full case mapping and URI encoding. They also cover how language tags pass from arguments
 * to results, which argument pairs are compatible, and wrong argument counts.
 */
#include <gtest/gtest.h>

#include "query/function_terms.hpp"

namespace query::testing {
namespace {

using enum Operator;

// Each case is one row, and EXPECT_EQ keeps going after a mismatch, so one run reports every
// failing row.
TEST(FunctionsStrings, Table) {
  // SUBSTR rounds its bounds and keeps positions from start to start + length - 1 that lie within
  // 1..n. On "12345", start 1.5 and length 2.6 round to 2 and 3, giving "234"; start 0 with length
  // 2 keeps only position 1, "a". NaN or infinite bounds give "" rather than an error. The
  // two-argument functions accept an untagged second argument or one with the same tag, compared
  // without case. An untagged first argument with a tagged second fails. STRBEFORE keeps the tag
  // on an empty match but not when nothing matches.
  const std::vector<BuiltinCase> cases = {
      // STRLEN counts code points, not bytes or UTF-16 units.
      {StrLen, {"\"chat\""}, "\"4\"^^xsd:integer"},
      {StrLen, {"\"d\xC3\xA9j\xC3\xA0\"@fr"}, "\"4\"^^xsd:integer"},
      {StrLen, {"\"a\xF0\x9F\x98\x80z\""}, "\"3\"^^xsd:integer"},
      {StrLen, {"\"\""}, "\"0\"^^xsd:integer"},
      {StrLen, {"<http://ex/a>"}, "error"},
      {StrLen, {"\"1\"^^xsd:integer"}, "error"},
      {StrLen, {"\"a\"^^xsd:string"}, "\"1\"^^xsd:integer"},
      // SUBSTR: positions from 1, by code points, rounded bounds, out-of-range indices.
      {SubStr, {"\"foobar\"", "\"4\"^^xsd:integer"}, "\"bar\""},
      {SubStr, {"\"foobar\"@en", "\"4\"^^xsd:integer", "\"1\"^^xsd:integer"}, "\"b\"@en"},
      {SubStr, {"\"foobar\"^^xsd:string", "\"4\"^^xsd:integer"}, "\"bar\""},
      {SubStr,
       {"\"a\xF0\x9F\x98\x80z\"", "\"2\"^^xsd:integer", "\"1\"^^xsd:integer"},
       "\"\xF0\x9F\x98\x80\""},
      {SubStr, {"\"a\xF0\x9F\x98\x80z\"", "\"3\"^^xsd:integer"}, "\"z\""},
      {SubStr, {"\"abc\"", "\"0\"^^xsd:integer", "\"2\"^^xsd:integer"}, "\"a\""},
      {SubStr, {"\"abc\"", "\"-1\"^^xsd:integer"}, "\"abc\""},
      {SubStr, {"\"abc\"", "\"-5\"^^xsd:integer", "\"3\"^^xsd:integer"}, "\"\""},
      {SubStr, {"\"abc\"", "\"9\"^^xsd:integer"}, "\"\""},
      {SubStr, {"\"abc\"", "\"2\"^^xsd:integer", "\"-1\"^^xsd:integer"}, "\"\""},
      {SubStr, {"\"12345\"", "\"1.5\"^^xsd:decimal", "\"2.6\"^^xsd:decimal"}, "\"234\""},
      {SubStr, {"\"12345\"", "\"NaN\"^^xsd:double"}, "\"\""},
      {SubStr, {"\"12345\"", "\"-INF\"^^xsd:double", "\"INF\"^^xsd:double"}, "\"\""},
      {SubStr, {"\"abc\"", "\"x\"^^xsd:integer"}, "error"},
      {SubStr, {"\"abc\"", "\"1\""}, "error"},
      {SubStr, {"<http://ex/abc>", "\"1\"^^xsd:integer"}, "error"},
      // Case mapping: full Unicode mappings, the tag kept.
      {UCase, {"\"foo\"@en"}, "\"FOO\"@en"},
      {UCase,
       {"\"stra\xC3\x9F"
        "e\""},
       "\"STRASSE\""},
      {LCase, {"\"\xC3\x89T\xC3\x89\""}, "\"\xC3\xA9t\xC3\xA9\""},
      {LCase, {"\"BAR\"^^xsd:string"}, "\"bar\""},
      {UCase, {"_:b"}, "error"},
      // ENCODE_FOR_URI leaves only unreserved characters, encoding UTF-8 bytes.
      {EncodeForUri, {"\"Los Angeles\""}, "\"Los%20Angeles\""},
      {EncodeForUri, {"\"~bob/a.b_c-d\"@en"}, "\"~bob%2Fa.b_c-d\""},
      {EncodeForUri, {"\"caf\xC3\xA9\""}, "\"caf%C3%A9\""},
      // CONCAT keeps a tag only when every argument has it.
      {Concat, {"\"foo\"", "\"bar\""}, "\"foobar\""},
      {Concat, {"\"foo\"@en", "\"bar\"@en"}, "\"foobar\"@en"},
      {Concat, {"\"foo\"@en", "\"bar\"@fr"}, "\"foobar\""},
      {Concat, {"\"foo\"@en", "\"bar\""}, "\"foobar\""},
      {Concat, {"\"foo\"^^xsd:string", "\"bar\"^^xsd:string"}, "\"foobar\""},
      {Concat, {}, "\"\""},
      {Concat, {"\"foo\"", "\"1\"^^xsd:integer"}, "error"},
      // Argument compatibility of the two-argument functions.
      {Contains, {"\"foobar\"", "\"bar\""}, "\"true\"^^xsd:boolean"},
      {Contains, {"\"foobar\"@en", "\"bar\""}, "\"true\"^^xsd:boolean"},
      {Contains, {"\"foobar\"@en", "\"bar\"@en"}, "\"true\"^^xsd:boolean"},
      {Contains, {"\"foobar\"@en", "\"bar\"@fr"}, "error"},
      {Contains, {"\"foobar\"", "\"bar\"@en"}, "error"},
      {Contains, {"\"foobar\"^^xsd:string", "\"bar\"^^xsd:string"}, "\"true\"^^xsd:boolean"},
      {Contains, {"\"foobar\"", "\"\""}, "\"true\"^^xsd:boolean"},
      {Contains, {"\"foobar\"", "\"baz\""}, "\"false\"^^xsd:boolean"},
      {Contains, {"\"foobar\"", "<http://ex/bar>"}, "error"},
      {StrStarts, {"\"foobar\"", "\"foo\""}, "\"true\"^^xsd:boolean"},
      {StrStarts, {"\"foobar\"", "\"bar\""}, "\"false\"^^xsd:boolean"},
      {StrEnds, {"\"foobar\"@de", "\"bar\"@DE"}, "\"true\"^^xsd:boolean"},
      {StrEnds, {"\"foobar\"", "\"1\"^^xsd:integer"}, "error"},
      // STRBEFORE/STRAFTER keep the first argument's tag on a match, give "" without one.
      {StrBefore, {"\"abc\"", "\"b\""}, "\"a\""},
      {StrBefore, {"\"abc\"@en", "\"bc\""}, "\"a\"@en"},
      {StrBefore, {"\"abc\"@en", "\"b\"@cy"}, "error"},
      {StrBefore, {"\"abc\"@en", "\"\""}, "\"\"@en"},
      {StrBefore, {"\"abc\"@en", "\"z\""}, "\"\""},
      {StrBefore, {"\"abc\"^^xsd:string", "\"c\""}, "\"ab\""},
      {StrAfter, {"\"abc\"", "\"b\""}, "\"c\""},
      {StrAfter, {"\"abc\"@en", "\"\"@en"}, "\"abc\"@en"},
      {StrAfter, {"\"abc\"@en", "\"xyz\""}, "\"\""},
      {StrAfter, {"\"a\xF0\x9F\x98\x80z\"", "\"\xF0\x9F\x98\x80\""}, "\"z\""},
      // Wrong arities are errors.
      {StrLen, {}, "error"},
      {SubStr, {"\"abc\""}, "error"},
      {Contains, {"\"abc\""}, "error"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const auto& a : c.args) args += a + " ";
    // The argument list is flattened into one string so a failing row names all its operands.
    EXPECT_EQ(call(c.op, c.args), c.expected) << static_cast<int>(c.op) << " " << args;
  }
}

}  // namespace
}  // namespace query::testing
