/*
 * Exercises value::datatype, which says whether a term satisfies a required datatype IRI, and
 * value::lexical, which yields a term's text. Datatype cases are Case rows run through
 * expect_cases. The first table fixes how term kinds and datatype identity decide; the second
 * fixes the lexical rule each XSD datatype enforces on literals of its own type.
 */
#include "engine/value/datatype.hpp"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using rdf::TermView;

const std::string kXsd = "http://www.w3.org/2001/XMLSchema#";
const std::string kRdfsLiteral = "http://www.w3.org/2000/01/rdf-schema#Literal";
const std::string kRdfsDatatype = "http://www.w3.org/2000/01/rdf-schema#Datatype";
const std::string kLangString = "http://www.w3.org/1999/02/22-rdf-syntax-ns#langString";
const std::string kCustom = "http://example.org/type";

// One verdict: the term, the datatype IRI it must satisfy, and whether it should.
struct Case {
  rdf::Term term;
  std::string required;
  bool satisfied;
};

// Builds an XSD-typed literal from a local name, e.g. typed("5", "integer") has datatype kXsd +
// "integer".
rdf::Term typed(std::string lexical, const std::string& local) {
  return rdf::Term::typed(std::move(lexical), kXsd + local);
}

void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // On failure the message prints the value, the datatype and the language back to back with no
    // separator.
    EXPECT_EQ(value::datatype(c.term, c.required), c.satisfied)
        << "\"" << c.term.value() << "\" (" << c.term.datatype() << c.term.language()
        << ") against " << c.required;
  }
}

TEST(ValueDatatype, TermKindsAndDatatypeIdentity) {
  // rdfs:Literal and rdfs:Datatype accept any literal, even an ill-formed integer, and no IRI or
  // blank node. Otherwise only the exact datatype satisfies: a plain literal counts as xsd:string,
  // a tagged one only as rdf:langString, and xsd:int and xsd:integer do not satisfy each other.
  // Names with no lexical rule here (xsd:Integer, language, base64Binary, anyURI) pass on identity
  // whatever their text.
  expect_cases({
      {rdf::Term::iri("http://example.org/a"), kRdfsLiteral, false},
      {rdf::Term::blank("b0"), kRdfsLiteral, false},
      {rdf::Term::iri("http://example.org/a"), kXsd + "string", false},
      {rdf::Term::literal("x"), kRdfsLiteral, true},
      {rdf::Term::tagged("x", "en"), kRdfsDatatype, true},
      {typed("not a number", "integer"), kRdfsLiteral, true},
      {rdf::Term::literal("x"), kXsd + "string", true},
      {rdf::Term::typed("x", kXsd + "string"), kXsd + "string", true},
      {rdf::Term::tagged("x", "en"), kLangString, true},
      {rdf::Term::tagged("x", "en"), kXsd + "string", false},
      {rdf::Term::literal("x"), kLangString, false},
      {rdf::Term::typed("anything at all", kCustom), kCustom, true},
      {rdf::Term::typed("5", kCustom), kXsd + "integer", false},
      {typed("5", "integer"), kCustom, false},
      {typed("5", "int"), kXsd + "integer", false},  // subtypes do not satisfy supertypes
      {typed("5", "integer"), kXsd + "int", false},
      {rdf::Term::literal("5"), kXsd + "integer", false},
      {typed("5", "Integer"), kXsd + "Integer", true},  // no such XSD type: no rule
      {typed("not a tag!", "language"), kXsd + "language", true},
      {typed("%%", "base64Binary"), kXsd + "base64Binary", true},
      {typed("a b", "anyURI"), kXsd + "anyURI", true},
  });
}

// Rows fix ranges (byte stops at 127), that signs and "-0" are allowed where zero is, that nothing
// is trimmed, and that double and float accept 1e400. Further rows show that boolean takes "1" but
// not "TRUE", that dateTimeStamp needs a zone, and that date checks the day of the month. Token
// refuses leading or doubled blanks, while normalizedString refuses only a line break.
TEST(ValueDatatype, LexicalRulesOfTheXsdDatatypes) {
  struct Row {
    std::string local, lexical;
    bool valid;
  } rows[] = {
      {"byte", "127", true},
      {"byte", "-128", true},
      {"byte", "128", false},
      {"positiveInteger", "0", false},
      {"nonPositiveInteger", "-0", true},
      {"unsignedInt", "-0", true},
      {"int", "+5", true},
      {"int", "5 ", false},
      {"int", "1_000", false},
      {"int", "5.0", false},
      {"decimal", "1.", true},
      {"decimal", ".5", true},
      {"decimal", "-.5", true},
      {"decimal", ".", false},
      {"decimal", "", false},
      {"decimal", "1.2.3", false},
      {"decimal", "1e3", false},
      {"double", "1e3", true},
      {"double", "INF", true},
      {"double", "-INF", true},
      {"double", "NaN", true},
      {"double", "1e400", true},
      {"float", "1e400", true},
      {"float", "abc", false},
      {"boolean", "TRUE", false},
      {"boolean", " true", false},
      {"boolean", "1", true},
      {"dateTimeStamp", "2024-05-01T10:00:00", false},
      {"dateTimeStamp", "2024-05-01T10:00:00Z", true},
      {"dateTime", "2024-05-01T10:00:00", true},
      {"dateTime", "2024-05-01T10:00:00Z", true},
      {"dateTime", " 2024-05-01T10:00:00Z", false},  // nothing is trimmed
      {"date", "2024-02-30", false},
      {"time", "10:00:00", true},
      {"gYear", "2024", true},
      {"gYearMonth", "2024-1", false},
      {"gMonth", "--11", true},
      {"gMonthDay", "--11-31", false},
      {"gDay", "---15", true},
      {"duration", "P1Y2M", true},
      {"duration", "P", false},
      {"dayTimeDuration", "P1Y", false},
      {"yearMonthDuration", "P1Y", true},
      {"hexBinary", "abc", false},
      {"hexBinary", "", true},
      {"token", " a", false},
      {"token", "a  b", false},
      {"normalizedString", " a", true},
      {"normalizedString", "a  b", true},
      {"normalizedString", "a\nb", false},
      {"language", "!!", true},
  };
  std::vector<Case> cases;
  for (const auto& row : rows) {
    // Each row is tested against its own datatype, so only the lexical rule decides the verdict.
    cases.push_back({typed(row.lexical, row.local), kXsd + row.local, row.valid});
  }
  expect_cases(cases);
}

TEST(ValueLexical, TextOfEachTermKind) {
  EXPECT_EQ(value::lexical(TermView::iri("http://example.org/a")), "http://example.org/a");
  EXPECT_EQ(value::lexical(TermView::tagged("chat", "fr")), "chat");
  EXPECT_EQ(value::lexical(TermView::typed("5", kXsd + "integer")), "5");
  EXPECT_EQ(value::lexical(TermView::literal("")), "");
  // A blank node has no lexical form, while an empty literal yields an empty string rather than
  // nothing.
  EXPECT_EQ(value::lexical(TermView::blank("b1")), std::nullopt);
}

}  // namespace
}  // namespace engine
