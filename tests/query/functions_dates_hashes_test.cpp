/*
 * Checks the date/time accessors, NOW, the hash functions and the UUID builtins. Deterministic
 * ones run from BuiltinCase tables of operator, argument notations and expected notation, with
 * "error" for a failed call. Clock and random results are checked by shape with regular
 * expressions, and by comparing calls that share one FunctionContext.
 */
#include <gtest/gtest.h>

#include <regex>

#include "query/function_terms.hpp"

namespace query::testing {
namespace {

using enum Operator;

TEST(FunctionsDates, Accessors) {
  const std::string stamp = "\"2011-01-10T14:45:13.815-05:00\"^^xsd:dateTime";
  // Most rows read one stamp with fractional seconds and a -05:00 offset. SECONDS keeps the
  // fraction as a decimal, TIMEZONE gives the offset as a dayTimeDuration and TZ gives it as text.
  // Without a timezone, TIMEZONE fails but TZ gives the empty string, and an xsd:date or simple
  // literal argument fails.
  const std::vector<BuiltinCase> cases = {
      {Year, {stamp}, "\"2011\"^^xsd:integer"},
      {Month, {stamp}, "\"1\"^^xsd:integer"},
      {Day, {stamp}, "\"10\"^^xsd:integer"},
      {Hours, {stamp}, "\"14\"^^xsd:integer"},
      {Minutes, {stamp}, "\"45\"^^xsd:integer"},
      {Seconds, {stamp}, "\"13.815\"^^xsd:decimal"},
      {Seconds, {"\"2011-01-10T14:45:59Z\"^^xsd:dateTime"}, "\"59\"^^xsd:decimal"},
      {Timezone, {stamp}, "\"-PT5H\"^^xsd:dayTimeDuration"},
      {Timezone, {"\"2011-01-10T14:45:13Z\"^^xsd:dateTime"}, "\"PT0S\"^^xsd:dayTimeDuration"},
      {Timezone,
       {"\"2011-01-10T14:45:13+05:30\"^^xsd:dateTime"},
       "\"PT5H30M\"^^xsd:dayTimeDuration"},
      {Timezone, {"\"2011-01-10T14:45:13\"^^xsd:dateTime"}, "error"},
      {Tz, {stamp}, "\"-05:00\""},
      {Tz, {"\"2011-01-10T14:45:13Z\"^^xsd:dateTime"}, "\"Z\""},
      {Tz, {"\"2011-01-10T14:45:13\"^^xsd:dateTime"}, "\"\""},
      {Year, {"\"-0044-03-15T12:00:00\"^^xsd:dateTime"}, "\"-44\"^^xsd:integer"},
      // End of day is midnight of the next day.
      {Day, {"\"2011-01-10T24:00:00\"^^xsd:dateTime"}, "\"11\"^^xsd:integer"},
      {Hours, {"\"2011-01-10T24:00:00\"^^xsd:dateTime"}, "\"0\"^^xsd:integer"},
      {Year, {"\"2011-01-10\"^^xsd:date"}, "error"},
      {Year, {"\"2011-13-10T00:00:00\"^^xsd:dateTime"}, "error"},
      {Year, {"\"2011-01-10T00:00:00\""}, "error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.op, c.args), c.expected) << static_cast<int>(c.op) << " " << c.args[0];
  }
}

TEST(FunctionsDates, NowIsOneValuePerRun) {
  FunctionContext context;
  const auto first = call_builtin(Now, {}, context);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->datatype(), std::string(kXsd) + "dateTime");
  EXPECT_TRUE(
      std::regex_match(first->value(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)")))
      << first->value();
  // A second call on the same context must give an equal term, so NOW is expected to stay fixed
  // per context rather than be read afresh.
  EXPECT_EQ(call_builtin(Now, {}, context), first);
  FunctionContext fixed;
  // A preset now is returned as given.
  fixed.now = term("\"2000-01-01T00:00:00Z\"^^xsd:dateTime");
  EXPECT_EQ(notation(call_builtin(Now, {}, fixed)), "\"2000-01-01T00:00:00Z\"^^xsd:dateTime");
}

TEST(FunctionsHashes, Digests) {
  // The digests are expected as lowercase hex in simple literals. Only simple and xsd:string
  // literals are hashed, so tagged, IRI and numeric arguments fail.
  const std::vector<BuiltinCase> cases = {
      {Md5, {"\"abc\""}, "\"900150983cd24fb0d6963f7d28e17f72\""},
      {Sha1, {"\"abc\"^^xsd:string"}, "\"a9993e364706816aba3e25717850c26c9cd0d89d\""},
      {Sha256, {"\"abc\""}, "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\""},
      {Sha384,
       {"\"abc\""},
       "\"cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7\""},
      {Sha512,
       {"\"abc\""},
       "\"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f\""},
      {Md5, {"\"\xC3\xA9\""}, "\"66ddcd97cfdeabb2f6fb8a999b4bc76f\""},
      {Md5, {"\"abc\"@en"}, "error"},
      {Md5, {"<http://ex/abc>"}, "error"},
      {Sha1, {"\"1\"^^xsd:integer"}, "error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.op, c.args), c.expected) << static_cast<int>(c.op) << " " << c.args[0];
  }
}

TEST(FunctionsHashes, UuidsAreFreshVersionFourUuids) {
  FunctionContext context;
  // Version four layout: the third group starts with 4 and the fourth with 8, 9, a or b.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const auto iri = call_builtin(Uuid, {}, context);
  const auto text = call_builtin(StrUuid, {}, context);
  ASSERT_TRUE(iri && text);
  EXPECT_TRUE(iri->is_iri());
  ASSERT_TRUE(iri->value().starts_with("urn:uuid:"));
  // substr(9) drops the nine-character "urn:uuid:" prefix asserted just above.
  EXPECT_TRUE(std::regex_match(iri->value().substr(9), form)) << iri->value();
  EXPECT_TRUE(text->is_literal() && text->datatype().empty());
  EXPECT_TRUE(std::regex_match(text->value(), form)) << text->value();
  // Unlike NOW, a second STRUUID on the same context must give a different value.
  EXPECT_NE(call_builtin(StrUuid, {}, context), text);
}

}  // namespace
}  // namespace query::testing
