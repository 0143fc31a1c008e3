/*
 * Checks XSD casts, REGEX and REPLACE by passing arguments in the compact term notation through
 * the function entry points and comparing the notation of each result, where "error" marks an
 * expression error. Casts go through call_function_iri with the XSD namespace put before a local
 * name, while REGEX and REPLACE go through call_regex and call_replace with a FunctionContext. The
 * last tests bound matching work in two ways. One parses and runs a SELECT over a generated
 * dataset and stops at the first error in the solution stream. The other reuses one
 * FunctionContext across calls so that its regex allowance runs out.
 */
#include <gtest/gtest.h>

#include "query/function_terms.hpp"
#include "query/parser.hpp"
#include "query/prepared_query.hpp"

namespace query::testing {
namespace {

// Builds the datatype IRI from a local name, so "integer" becomes kXsd followed by "integer". The
// CallArguments must outlive the call, because its views point into its own terms.
std::string cast(std::string_view target, const std::string& arg) {
  CallArguments args({arg});
  return notation(call_function_iri(std::string(kXsd) + std::string(target), args.views));
}

TEST(FunctionsCasts, Table) {
  struct Case {
    std::string target;
    std::string arg;
    std::string expected;
  };
  // Error rows cover bad lexical forms, non-finite doubles cast to integer, NaN and infinity
  // spellings other than the accepted ones, language-tagged strings, blank nodes, IRIs other than
  // the string cast, unknown datatypes and an out-of-range int.
  const std::vector<Case> cases = {
      {"integer", "\" 12 \"", "\"12\"^^xsd:integer"},
      {"integer", "\"1.5\"^^xsd:decimal", "\"1\"^^xsd:integer"},
      {"integer", "\"-1.9E0\"^^xsd:double", "\"-1\"^^xsd:integer"},
      {"integer", "\"true\"^^xsd:boolean", "\"1\"^^xsd:integer"},
      {"integer", "\"1.5\"", "error"},
      {"integer", "\"INF\"^^xsd:double", "error"},
      {"integer", "\"x\"^^xsd:integer", "error"},
      {"decimal", "\"1\"^^xsd:integer", "\"1.0\"^^xsd:decimal"},
      {"decimal", "\"1e3\"", "error"},
      {"double", "\"1\"^^xsd:integer", "\"1.0E0\"^^xsd:double"},
      {"double", "\"-INF\"", "\"-INF\"^^xsd:double"},
      {"double", "\" +INF \"", "\"INF\"^^xsd:double"},
      {"double", "\"inf\"", "error"},
      {"double", "\"-Infinity\"", "error"},
      {"float", "\"nan\"", "error"},
      {"float", "\"-NaN\"", "error"},
      {"integer", "\"nan\"^^xsd:double", "error"},
      {"float", "\"0.1\"^^xsd:decimal", "\"1.0E-1\"^^xsd:float"},
      {"boolean", "\"1\"", "\"true\"^^xsd:boolean"},
      {"boolean", "\"0.0\"^^xsd:double", "\"false\"^^xsd:boolean"},
      {"boolean", "\"yes\"", "error"},
      {"string", "\"1.0\"^^xsd:decimal", "\"1\""},
      {"string", "\"1.5E2\"^^xsd:double", "\"150\""},
      {"string", "<http://ex/a>", "\"http://ex/a\""},
      {"string", "\"x\"^^xsd:integer", "error"},
      {"string", "\"chat\"@fr", "error"},
      {"string", "_:b", "error"},
      {"dateTime", "\"2002-10-10T12:00:00-05:00\"", "\"2002-10-10T12:00:00-05:00\"^^xsd:dateTime"},
      {"dateTime", "\"2002-10-10\"^^xsd:date", "\"2002-10-10T00:00:00\"^^xsd:dateTime"},
      {"date", "\"2002-10-10T12:00:00Z\"^^xsd:dateTime", "\"2002-10-10Z\"^^xsd:date"},
      {"dateTime", "\"1\"^^xsd:integer", "error"},
      {"int", "\"3000000000\"", "error"},
      {"integer", "\"1\"^^<http://ex/t>", "error"},
      {"integer", "<http://ex/1>", "error"},
  };
  for (const auto& c : cases) {
    // The target and argument are printed with a failure so the table row can be found.
    EXPECT_EQ(cast(c.target, c.arg), c.expected) << c.target << " " << c.arg;
  }
  // Arity checks: a cast given two arguments yields an empty result.
  CallArguments two({"\"1\"", "\"2\""});
  EXPECT_FALSE(call_function_iri(std::string(kXsd) + "integer", two.views));
  // first(1) passes only the first view, so an unknown function IRI is tried with a single
  // argument.
  EXPECT_FALSE(call_function_iri("http://ex/f", std::span(two.views).first(1)));
}

// A fresh FunctionContext per call keeps the table cases from drawing on one regex allowance.
std::string regex(const std::vector<std::string>& args) {
  CallArguments arguments(args);
  FunctionContext context;
  return notation(call_regex(arguments.views, context));
}

std::string replace(const std::vector<std::string>& args) {
  CallArguments arguments(args);
  FunctionContext context;
  return notation(call_replace(arguments.views, context));
}

TEST(FunctionsRegex, MatchesWithXPathFlags) {
  const std::string t = "\"true\"^^xsd:boolean", f = "\"false\"^^xsd:boolean";
  // Arguments are text, pattern and optional flags. Under q the pattern is taken literally. Under
  // x whitespace in the pattern is ignored, unless it sits inside a class such as [ ]. An unknown
  // flag, a tagged pattern, a non-string text, a missing pattern or invalid UTF-8 each give an
  // error.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"\"Alice\"", "\"^ali\""}, f},
      {{"\"Alice\"", "\"^ali\"", "\"i\""}, t},
      {{"\"Alice\"@en", "\"lic\""}, t},
      {{"\"a\\nb\"", "\"a.b\""}, f},
      {{"\"a\nb\"", "\"a.b\"", "\"s\""}, t},
      {{"\"a\nb\"", "\"^b$\""}, f},
      {{"\"a\nb\"", "\"^b$\"", "\"m\""}, t},
      {{"\"ab\n\"", "\"ab$\""}, f},
      {{"\"abc\"", "\"a b c\"", "\"x\""}, t},
      {{"\"a c\"", "\"a[ ]c\"", "\"x\""}, t},
      {{"\"a.c\"", "\"a.c\"", "\"q\""}, t},
      {{"\"abc\"", "\"a.c\"", "\"q\""}, f},
      {{"\"A.C\"", "\"a.c\"", "\"qi\""}, t},
      {{"\"\xC3\xA9t\xC3\xA9\"", "\"^\\w{3}$\""}, t},
      {{"\"\xF0\x9F\x98\x80\"", "\"^.$\""}, t},
      {{"\"abc\"", "\"b\"", "\"k\""}, "error"},
      {{"\"abc\"", "\"(\""}, "error"},
      {{"\"abc\"", "\"b\"@en"}, "error"},
      {{"<http://ex/abc>", "\"b\""}, "error"},
      {{"\"1\"^^xsd:integer", "\"1\""}, "error"},
      {{"\"abc\""}, "error"},
      {{"\"a\xFF\"", "\"a\""}, "error"},
      // Settings that only the very start of a pattern may hold keep working there.
      {{"\"abc\"", "\"(*UCP)(*LIMIT_MATCH=1000)b\""}, t},
      {{"\"abc\"", "\"(*NOTEMPTY)x?\""}, f},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(regex(args), expected) << args[0] << " " << args[1];
  }
}

TEST(FunctionsRegex, Replaces) {
  // A $n reference takes the longest group number that exists, so with one group "$12" reads $1
  // then "2" and gives "ab2c". An unmatched group inserts nothing. A lone "$", an unknown escape
  // or a pattern that matches the empty string each give an error. Under q, $ and backslash in the
  // replacement are copied as they stand.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"\"abcd\"", "\"b\"", "\"Z\""}, "\"aZcd\""},
      {{"\"abab\"", "\"B\"", "\"Z\"", "\"i\""}, "\"aZaZ\""},
      {{"\"abcd\"@en", "\"b\"", "\"Z\""}, "\"aZcd\"@en"},
      {{"\"abcd\"^^xsd:string", "\"b\"", "\"Z\""}, "\"aZcd\""},
      {{"\"darted\"", "\"^(.*?)d(.*)$\"", "\"$1c$2\""}, "\"carted\""},
      {{"\"abc\"", "\"(b)\"", "\"[$0$1]\""}, "\"a[bb]c\""},
      {{"\"abc\"", "\"(b)\"", "\"$12\""}, "\"ab2c\""},
      {{"\"abc\"", "\"(b)|(z)\"", "\"<$2>\""}, "\"a<>c\""},
      {{"\"abc\"", "\"b\"", "\"\\$\\\\\""}, "\"a$\\c\""},
      {{"\"abc\"", "\"b\"", "\"$\""}, "error"},
      {{"\"abc\"", "\"b\"", "\"\\n\""}, "error"},
      {{"\"abc\"", "\"x*\"", "\"-\""}, "error"},
      {{"\"ab cd\"", "\"\\b\"", "\"|\""}, "\"|ab| |cd|\""},
      {{"\"\xC3\xA9\xC3\xA9\"", "\"(?=\xC3\xA9)\"", "\"-\""}, "\"-\xC3\xA9-\xC3\xA9\""},
      // After an empty match, a non-empty match at the same place is taken.
      {{"\"abab\"", "\"(?=b)|b\"", "\"-\""}, "\"a--a--\""},
      {{"\"a.b.c\"", "\".\"", "\"-\"", "\"q\""}, "\"a-b-c\""},
      {{"\"a.b\"", "\".\"", "\"$1\\\\\"", "\"q\""}, "\"a$1\\\\b\""},
      {{"\"abc\"", "\"b\"", "\"Z\"", "\"w\""}, "error"},
      {{"\"abc\"", "\"b\"", "\"Z\"@en"}, "error"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(replace(args), expected) << args[0] << " " << args[1] << " " << args[2];
  }
}

TEST(FunctionsRegex, CatastrophicBacktrackingIsAnErrorNotAHang) {
  // Forty letters "a" and a "!": because "^(a|a)*$" can never match, each "a" doubles the ways to
  // try, so only a match limit stops it. With "!" in the pattern, the text matches directly.
  const std::string text = "\"" + std::string(40, 'a') + "!\"";
  EXPECT_EQ(regex({text, "\"^(a|a)*$\""}), "error");
  EXPECT_EQ(regex({text, "\"^(a|a)*!$\""}), "\"true\"^^xsd:boolean");
}

// What a run of the query over rows of `run_of_a` letters "a" and a "!" ends in: the number of
// rows, or its error.
std::string run_over_rows(std::string_view filter, std::size_t rows, std::size_t run_of_a) {
  rdf::Dataset dataset;
  const std::string text = std::string(run_of_a, 'a') + "!";
  // Each row gets its own subject, so none collapse together, and the object literal is the same
  // on every row.
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string subject = "http://ex/s" + std::to_string(i);
    dataset.insert(rdf::QuadView{rdf::TermView::iri(subject), rdf::TermView::iri("http://ex/v"),
                                 rdf::TermView::literal(text), std::nullopt});
  }
  auto parsed =
      parse_query("SELECT ?s WHERE { ?s <http://ex/v> ?v FILTER(" + std::string(filter) + ") }");
  // A parse failure is reported as text, so it shows up as a mismatch rather than a crash.
  if (!parsed) return "parse error: " + parsed.error().message;
  auto results = PreparedQuery(std::move(*parsed)).execute(dataset);
  if (!results) return results.error().display();
  // std::get throws if the result is not a Solutions stream.
  auto& solutions = std::get<Solutions>(*results);
  std::size_t count = 0;
  // next() ends with an empty optional. An item that holds an error stops the count and returns
  // its message.
  while (auto item = solutions.next()) {
    if (!*item) return item->error().display();
    ++count;
  }
  return std::to_string(count) + " rows";
}

// The first search that fails on a bound ends the run, where each row used to fail on its own
// (unbound, and the next row searched afresh); rows that each take a few steps all pass.
TEST(FunctionsRegex, TheFirstFailingSearchEndsTheRun) {
  struct Case {
    const char* filter;
    std::size_t rows;
    std::size_t run_of_a;
    const char* outcome;
  };
  // With 31 letters and no "!" allowed by the first two patterns, every row's search is expensive,
  // so a bounded run must end on the first row's error. The third pattern matches each 20-letter
  // row in a few steps, so all 1000 rows pass.
  const Case cases[] = {
      {R"(REGEX(?v, "^(a|a)+$"))", 1000, 31, "REGEX matching failed: match limit exceeded"},
      {R"(REPLACE(?v, "^(a|a)+$", "x") = "x")", 1000, 31,
       "REPLACE matching failed: match limit exceeded"},
      {R"(REGEX(?v, "^(a|a)+!$"))", 1000, 20, "1000 rows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_over_rows(c.filter, c.rows, c.run_of_a), c.outcome) << c.filter;
  }
}

// The searches of one run draw on one allowance: each stays well under what one place may take,
// yet row after row they spend it, here cut down to what a few of them need.
TEST(FunctionsRegex, TheSearchesOfOneRunShareOneAllowance) {
  FunctionContext context;
  // Spends all of the fixed allowance but 20,000,000 steps, so a handful of failing searches use
  // up what is left.
  context.regex_allowance.spend(regex::MatchAllowance::kFixedSteps - 20'000'000);
  CallArguments arguments({"\"" + std::string(20, 'a') + "!\"", "\"^(a|a)+$\""});
  std::size_t answered = 0;
  while (call_regex(arguments.views, context) && answered < 100) ++answered;
  // At least one search must finish within the remainder, and the allowance must run out before
  // 100 searches, showing the searches share one budget.
  EXPECT_GT(answered, 0u);
  EXPECT_LT(answered, 100u);
  // The context keeps the message of the failure that ended the searches.
  EXPECT_EQ(context.regex_failure, "REGEX matching failed: match limit exceeded");
}

}  // namespace
}  // namespace query::testing
