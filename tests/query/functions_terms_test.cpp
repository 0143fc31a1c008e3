/*
 * Checks the builtins that inspect, convert and build terms, from one table of operator, argument
 * notations and expected notation, with "error" for a failed call. A second test checks that IRI
 * resolves a relative reference against the base_iri of a FunctionContext. A third checks that the
 * evaluator's own operators, such as AND, IF and IN, give "error" when passed to call.
 */
#include <gtest/gtest.h>

#include "query/function_terms.hpp"

namespace query::testing {
namespace {

using enum Operator;

constexpr std::string_view kTrue = "\"true\"^^xsd:boolean";
constexpr std::string_view kFalse = "\"false\"^^xsd:boolean";

TEST(FunctionsTerms, Table) {
  const std::string t(kTrue), f(kFalse);
  // STR keeps the lexical form as written, so "01" stays "01". STRDT does not validate: "x" with
  // xsd:integer gives an ill-typed literal, and xsd:string gives a simple literal. Without a base,
  // IRI needs an absolute IRI with no spaces. isNumeric is true only for a valid form within the
  // type's range, so "300"^^xsd:byte is false while NaN and -INF are true.
  const std::vector<BuiltinCase> cases = {
      {Str, {"<http://ex/a>"}, "\"http://ex/a\""},
      {Str, {"\"a\"@en"}, "\"a\""},
      {Str, {"\"01\"^^xsd:integer"}, "\"01\""},
      {Str, {"_:b"}, "error"},
      {Lang, {"\"a\"@en-GB"}, "\"en-GB\""},
      {Lang, {"\"a\""}, "\"\""},
      {Lang, {"<http://ex/a>"}, "error"},
      {Datatype, {"\"a\""}, "<http://www.w3.org/2001/XMLSchema#string>"},
      {Datatype, {"\"a\"@en"}, "<http://www.w3.org/1999/02/22-rdf-syntax-ns#langString>"},
      {Datatype, {"\"x\"^^xsd:integer"}, "<http://www.w3.org/2001/XMLSchema#integer>"},
      {Datatype, {"_:b"}, "error"},
      {LangMatches, {"\"en-GB\"", "\"en\""}, t},
      {LangMatches, {"\"EN\"", "\"en\""}, t},
      {LangMatches, {"\"eng\"", "\"en\""}, f},
      {LangMatches, {"\"fr\"", "\"*\""}, t},
      {LangMatches, {"\"\"", "\"*\""}, f},
      {LangMatches, {"\"en\"@en", "\"en\""}, "error"},
      {Iri, {"\"http://ex/a\""}, "<http://ex/a>"},
      {Iri, {"\"http://ex/a\"^^xsd:string"}, "<http://ex/a>"},
      {Iri, {"<http://ex/a>"}, "<http://ex/a>"},
      {Iri, {"\"http://ex/a\"@en"}, "error"},
      {Iri, {"\"relative\""}, "error"},
      {Iri, {"\"http://ex/a b\""}, "error"},
      {StrDt, {"\"1\"", "<http://www.w3.org/2001/XMLSchema#integer>"}, "\"1\"^^xsd:integer"},
      {StrDt, {"\"x\"", "<http://www.w3.org/2001/XMLSchema#integer>"}, "\"x\"^^xsd:integer"},
      {StrDt, {"\"x\"", "<http://www.w3.org/2001/XMLSchema#string>"}, "\"x\""},
      {StrDt, {"\"x\"@en", "<http://www.w3.org/2001/XMLSchema#integer>"}, "error"},
      {StrDt, {"\"x\"", "\"http://ex/t\""}, "error"},
      {StrDt, {"\"x\"", "<http://www.w3.org/1999/02/22-rdf-syntax-ns#langString>"}, "error"},
      {StrLang, {"\"chat\"", "\"fr\""}, "\"chat\"@fr"},
      {StrLang, {"\"chat\"", "\"en-GB-oxendict\""}, "\"chat\"@en-GB-oxendict"},
      {StrLang, {"\"chat\"@en", "\"fr\""}, "error"},
      {StrLang, {"\"chat\"", "\"\""}, "error"},
      {StrLang, {"\"chat\"", "\"not a tag\""}, "error"},
      {StrLang, {"\"chat\"", "\"1en\""}, "error"},
      {SameTerm, {"\"1\"^^xsd:integer", "\"01\"^^xsd:integer"}, f},
      {SameTerm, {"\"a\"", "\"a\"^^xsd:string"}, t},
      {SameTerm, {"\"a\"@en", "\"a\""}, f},
      {SameTerm, {"<http://ex/a>", "<http://ex/a>"}, t},
      {SameTerm, {"\"x\"^^xsd:integer", "\"x\"^^xsd:integer"}, t},
      {IsIri, {"<http://ex/a>"}, t},
      {IsIri, {"\"a\""}, f},
      {IsBlank, {"_:b"}, t},
      {IsLiteral, {"\"a\"@en"}, t},
      {IsLiteral, {"_:b"}, f},
      {IsNumeric, {"\"1\"^^xsd:integer"}, t},
      {IsNumeric, {"\"1.5e3\"^^xsd:double"}, t},
      {IsNumeric, {"\"x\"^^xsd:integer"}, f},
      {IsNumeric, {"\"300\"^^xsd:byte"}, f},
      {IsNumeric, {"\"-INF\"^^xsd:float"}, t},
      {IsNumeric, {"\"NaN\"^^xsd:double"}, t},
      {IsNumeric, {"\"inf\"^^xsd:double"}, f},
      {IsNumeric, {"\"-nan\"^^xsd:float"}, f},
      {IsNumeric, {"\"1\""}, f},
      {IsNumeric, {"<http://ex/1>"}, f},
      {IsIri, {}, "error"},
      {SameTerm, {"_:b"}, "error"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const auto& a : c.args) args += a + " ";
    // Operands are joined only for the failure message.
    EXPECT_EQ(call(c.op, c.args), c.expected) << static_cast<int>(c.op) << " " << args;
  }
}

TEST(FunctionsTerms, IriResolvesAgainstTheBase) {
  // The argument is built as a CallArguments so that its views can go to call_builtin with a
  // custom context.
  CallArguments args({"\"b/c\""});
  FunctionContext context;
  context.base_iri = "http://ex/a/";
  EXPECT_EQ(notation(call_builtin(Iri, args.views, context)), "<http://ex/a/b/c>");
}

TEST(FunctionsTerms, OperatorsOfTheEvaluatorAreNotBuiltins) {
  // Each operator gets two true booleans, operands that AND and OR would accept. So the error
  // comes from the operator not being a builtin rather than from the arguments.
  for (Operator op : {Or, And, Not, Bound, If, Coalesce, In, NotIn, BNode}) {
    EXPECT_EQ(call(op, {"\"true\"^^xsd:boolean", "\"true\"^^xsd:boolean"}), "error");
  }
}

}  // namespace
}  // namespace query::testing
