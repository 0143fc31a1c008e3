/*
 * Table-driven tests of the built-in constraint components. Each ConstraintCase becomes a property
 * shape ex:S, optionally joined by extra member shapes. check compiles it, runs one batch for the
 * focus ex:a over the row's data through fixtures::run_batch, and compares fixtures::shown of the
 * results with the expected strings, where "-" marks a missing value or path. Tests that need more
 * than this call run_batch directly: to check result order or the reporting shape's index, to run
 * several focus nodes in one batch, to pass a depth of zero, or to expect a run error instead of
 * results.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::BatchRun;
using fixtures::compiled;
using fixtures::run_batch;
using fixtures::Shown;
using fixtures::trig;

// One constraint on the property shape ex:S (path ex:p, unless the row gives its own shape),
// evaluated for the focus node ex:a over the row's data.
struct ConstraintCase {
  const char* name;
  // Text that follows "ex:S a sh:PropertyShape ; ". check closes it with " .", so it must not end
  // with a period.
  const char* shape;  // the rest of ex:S's description
  const char* data;
  Shown expected;  // "Component focus value path"
};

// SCOPED_TRACE names the failing row. extra_shapes follows after a newline so that member shapes
// referenced by ex:S exist. A run error stops the row before the results are compared.
void check(const ConstraintCase& c, std::string_view extra_shapes = "") {
  SCOPED_TRACE(c.name);
  const CompiledShapes shapes = compiled("ex:S a sh:PropertyShape ; " + std::string(c.shape) +
                                         " .\n" + std::string(extra_shapes));
  rdf::Dataset data = trig(c.data);
  const BatchRun run = run_batch(shapes, "ex:S", {"ex:a"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  EXPECT_EQ(fixtures::shown(run.results), c.expected);
}

// hasValue 1 matches neither 1.0 nor "1", so the row gives one valueless result. For sh:in, "1"
// and 01 differ from the listed 1 and fail, while ex:v and 1 pass.
TEST(ConstraintEvaluation, CountsAndValues) {
  const ConstraintCase cases[] = {
      {"minCount without values: one result, no value",
       "sh:path ex:p ; sh:minCount 1",
       "",
       {"MinCountConstraintComponent ex:a - ex:p"}},
      {"minCount met", "sh:path ex:p ; sh:minCount 2", "ex:a ex:p 1, 2 .", {}},
      {"maxCount exceeded",
       "sh:path ex:p ; sh:maxCount 1",
       "ex:a ex:p 1, 2 .",
       {"MaxCountConstraintComponent ex:a - ex:p"}},
      {"hasValue without any values",
       "sh:path ex:p ; sh:hasValue ex:v",
       "",
       {"HasValueConstraintComponent ex:a - ex:p"}},
      {"hasValue among the values",
       "sh:path ex:p ; sh:hasValue ex:v",
       "ex:a ex:p ex:w, ex:v .",
       {}},
      {"hasValue compares terms exactly",
       "sh:path ex:p ; sh:hasValue 1",
       "ex:a ex:p 1.0, \"1\" .",
       {"HasValueConstraintComponent ex:a - ex:p"}},
      {"in: exact term equality",
       "sh:path ex:p ; sh:in ( ex:v 1 )",
       "ex:a ex:p ex:v, 1, \"1\", 01 .",
       {"InConstraintComponent ex:a \"1\" ex:p",
        "InConstraintComponent ex:a \"01\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p"}},
  };
  for (const ConstraintCase& c : cases) check(c);
}

TEST(ConstraintEvaluation, ClassesDatatypesAndKinds) {
  // ex:deep reaches ex:C through ex:Leaf and ex:Mid. The ex:C/ex:Mid loop must not stop the class
  // walk from ending. ex:other, the untyped blank node and the literal fail.
  const char* data = R"(
    ex:a ex:p ex:direct, ex:deep, ex:other, _:untyped, "text" .
    ex:direct a ex:C .
    ex:deep a ex:Leaf .
    ex:Leaf rdfs:subClassOf ex:Mid .
    ex:Mid rdfs:subClassOf ex:C .
    ex:C rdfs:subClassOf ex:Mid .
    ex:other a ex:Unrelated .
  )";
  // "x"^^xsd:integer is ill-formed and fails. "5" is an xsd:string. xsd:int counts as a different
  // datatype from xsd:integer, and the IRI ex:i is no literal at all.
  const ConstraintCase cases[] = {
      {"class through subclasses, cycles included",
       "sh:path ex:p ; sh:class ex:C",
       data,
       {"ClassConstraintComponent ex:a ex:other ex:p",
        "ClassConstraintComponent ex:a _:untyped ex:p",
        "ClassConstraintComponent ex:a \"text\" ex:p"}},
      {"class no node has",
       "sh:path ex:p ; sh:class ex:Nothing",
       "ex:a ex:p ex:x .",
       {"ClassConstraintComponent ex:a ex:x ex:p"}},
      {"datatype: well-formed literals of that datatype only",
       "sh:path ex:p ; sh:datatype xsd:integer",
       R"(ex:a ex:p 5, "x"^^xsd:integer, "5", "5"^^xsd:int, ex:i .)",
       {"DatatypeConstraintComponent ex:a \"x\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p",
        "DatatypeConstraintComponent ex:a \"5\" ex:p",
        "DatatypeConstraintComponent ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#int> ex:p",
        "DatatypeConstraintComponent ex:a ex:i ex:p"}},
      {"datatype xsd:string: simple literals pass, tagged ones do not",
       "sh:path ex:p ; sh:datatype xsd:string",
       R"(ex:a ex:p "s", "t"@en .)",
       {"DatatypeConstraintComponent ex:a \"t\"@en ex:p"}},
      {"nodeKind BlankNodeOrLiteral",
       "sh:path ex:p ; sh:nodeKind sh:BlankNodeOrLiteral",
       R"(ex:a ex:p ex:i, _:b, "l" .)",
       {"NodeKindConstraintComponent ex:a ex:i ex:p"}},
      {"nodeKind IRI",
       "sh:path ex:p ; sh:nodeKind sh:IRI",
       R"(ex:a ex:p ex:i, _:b, "l" .)",
       {"NodeKindConstraintComponent ex:a _:b ex:p",
        "NodeKindConstraintComponent ex:a \"l\" ex:p"}},
      {"nodeKind IRIOrLiteral",
       "sh:path ex:p ; sh:nodeKind sh:IRIOrLiteral",
       R"(ex:a ex:p ex:i, _:b, "l" .)",
       {"NodeKindConstraintComponent ex:a _:b ex:p"}},
  };
  for (const ConstraintCase& c : cases) check(c);
}

TEST(ConstraintEvaluation, PatternsRangesAndLengths) {
  // The pattern is matched against an IRI's full text and a literal's lexical form, ignoring any
  // language tag. "xab" and "12" do not start with http or ab. A blank node fails even the pattern
  // ".".
  const ConstraintCase cases[] = {
      {"pattern: a blank node fails whatever the pattern",
       "sh:path ex:p ; sh:pattern \".\"",
       R"(ex:a ex:p ex:i, "x", _:b .)",
       {"PatternConstraintComponent ex:a _:b ex:p"}},
      {"pattern matches the IRI text and the lexical form",
       "sh:path ex:p ; sh:pattern \"^http|^ab\"",
       R"(ex:a ex:p ex:i, "abc"@en, "xab", 12 .)",
       {"PatternConstraintComponent ex:a \"xab\" ex:p",
        "PatternConstraintComponent ex:a \"12\"^^<http://www.w3.org/2001/XMLSchema#integer> "
        "ex:p"}},
      {"pattern with flags",
       "sh:path ex:p ; sh:pattern \"^AB\" ; sh:flags \"i\"",
       R"(ex:a ex:p "abc", "cab" .)",
       {"PatternConstraintComponent ex:a \"cab\" ex:p"}},
      {"minInclusive: smaller and incomparable values fail",
       "sh:path ex:p ; sh:minInclusive 3",
       R"(ex:a ex:p 2, 3, 4.5, "3", ex:i .)",
       {"MinInclusiveConstraintComponent ex:a \"2\"^^<http://www.w3.org/2001/XMLSchema#integer> "
        "ex:p",
        "MinInclusiveConstraintComponent ex:a \"3\" ex:p",
        "MinInclusiveConstraintComponent ex:a ex:i ex:p"}},
      {"maxExclusive",
       "sh:path ex:p ; sh:maxExclusive 3",
       "ex:a ex:p 2, 3 .",
       {"MaxExclusiveConstraintComponent ex:a \"3\"^^<http://www.w3.org/2001/XMLSchema#integer> "
        "ex:p"}},
      {"minExclusive and maxInclusive on dates",
       "sh:path ex:p ; sh:minExclusive \"2020-01-01\"^^xsd:date ; sh:maxInclusive "
       "\"2020-12-31\"^^xsd:date",
       R"(ex:a ex:p "2020-01-01"^^xsd:date, "2020-06-01"^^xsd:date, "2021-01-01"^^xsd:date .)",
       {"MinExclusiveConstraintComponent ex:a "
        "\"2020-01-01\"^^<http://www.w3.org/2001/XMLSchema#date> ex:p",
        "MaxInclusiveConstraintComponent ex:a "
        "\"2021-01-01\"^^<http://www.w3.org/2001/XMLSchema#date> ex:p"}},
      {"minLength 0 rejects a blank node, which has no length",
       "sh:path ex:p ; sh:minLength 0",
       "ex:a ex:p _:b, \"\", ex:i .",
       {"MinLengthConstraintComponent ex:a _:b ex:p"}},
      {"maxLength rejects a blank node",
       "sh:path ex:p ; sh:maxLength 5",
       "ex:a ex:p _:b .",
       {"MaxLengthConstraintComponent ex:a _:b ex:p"}},
      {"lengths count code points, not bytes",
       "sh:path ex:p ; sh:maxLength 4",
       "ex:a ex:p \"\u00e9\u00e9\u00e9\u00e9\", \"\U0001F600\U0001F600\U0001F600\U0001F600\", "
       "\"\u00e9\u00e9\u00e9\u00e9\u00e9\" .",
       {"MaxLengthConstraintComponent ex:a \"\u00e9\u00e9\u00e9\u00e9\u00e9\" ex:p"}},
      {"minLength over the IRI text",
       "sh:path ex:p ; sh:minLength 21",
       "ex:a ex:p ex:i, ex:a-longer-name .",
       {"MinLengthConstraintComponent ex:a ex:i ex:p"}},
  };
  for (const ConstraintCase& c : cases) check(c);
}

TEST(ConstraintEvaluation, Languages) {
  // "en" matches en and en-gb at the hyphen, but not english. The untagged "d" has no tag and
  // fails any range except none.
  const char* data = R"(ex:a ex:p "a"@en, "b"@en-gb, "c"@english, "d", "e"@fr .)";
  const ConstraintCase cases[] = {
      {"languageIn en: the tag or a subtag of it",
       "sh:path ex:p ; sh:languageIn ( \"en\" )",
       data,
       {"LanguageInConstraintComponent ex:a \"c\"@english ex:p",
        "LanguageInConstraintComponent ex:a \"d\" ex:p",
        "LanguageInConstraintComponent ex:a \"e\"@fr ex:p"}},
      {"languageIn ranges are lowercased",
       "sh:path ex:p ; sh:languageIn ( \"EN\" \"FR\" )",
       data,
       {"LanguageInConstraintComponent ex:a \"c\"@english ex:p",
        "LanguageInConstraintComponent ex:a \"d\" ex:p"}},
      {"languageIn ignores the case of tags and ranges",
       "sh:path ex:p ; sh:languageIn ( \"en\" \"de-AT\" )",
       R"(ex:a ex:p "cat"@EN, "colour"@en-US, "Haus"@DE-at, "Haus"@de .)",
       {"LanguageInConstraintComponent ex:a \"Haus\"@de ex:p"}},
      {"languageIn * takes every tagged literal",
       "sh:path ex:p ; sh:languageIn ( \"*\" )",
       R"(ex:a ex:p "a"@en, "d", ex:i .)",
       {"LanguageInConstraintComponent ex:a \"d\" ex:p",
        "LanguageInConstraintComponent ex:a ex:i ex:p"}},
      {"uniqueLang: three values in one language give one result",
       "sh:path ex:p ; sh:uniqueLang true",
       R"(ex:a ex:p "x"@en, "y"@en, "z"@en, "u" .)",
       {"UniqueLangConstraintComponent ex:a - ex:p"}},
      {"uniqueLang: one result per repeated language",
       "sh:path ex:p ; sh:uniqueLang true",
       R"(ex:a ex:p "x"@en, "y"@en, "x"@fr, "y"@fr, "x"@de .)",
       {"UniqueLangConstraintComponent ex:a - ex:p", "UniqueLangConstraintComponent ex:a - ex:p"}},
      {"uniqueLang: tags that differ only in case are one language",
       "sh:path ex:p ; sh:uniqueLang true",
       R"(ex:a ex:p "a"@en, "b"@EN, "c"@en-GB, "d"@en-gb .)",
       {"UniqueLangConstraintComponent ex:a - ex:p", "UniqueLangConstraintComponent ex:a - ex:p"}},
      {"uniqueLang: distinct languages pass",
       "sh:path ex:p ; sh:uniqueLang true",
       R"(ex:a ex:p "x"@en, "y"@fr, "z", "w" .)",
       {}},
  };
  for (const ConstraintCase& c : cases) check(c);
}

// For equals, ex:x is in p but not q, and ex:z is in q but not p. For disjoint, ex:y is shared.
TEST(ConstraintEvaluation, PropertyPairs) {
  const ConstraintCase cases[] = {
      {"equals: values missing from the other property, then the other way round",
       "sh:path ex:p ; sh:equals ex:q",
       "ex:a ex:p ex:x, ex:y ; ex:q ex:y, ex:z .",
       {"EqualsConstraintComponent ex:a ex:x ex:p", "EqualsConstraintComponent ex:a ex:z ex:p"}},
      {"disjoint",
       "sh:path ex:p ; sh:disjoint ex:q",
       "ex:a ex:p ex:x, ex:y ; ex:q ex:y, ex:z .",
       {"DisjointConstraintComponent ex:a ex:y ex:p"}},
      {"lessThan: one result per failing pair",
       "sh:path ex:p ; sh:lessThan ex:q",
       "ex:a ex:p 5, 6 ; ex:q 1, 2, 3 .",
       {"LessThanConstraintComponent ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p",
        "LessThanConstraintComponent ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p",
        "LessThanConstraintComponent ex:a \"5\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p",
        "LessThanConstraintComponent ex:a \"6\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p",
        "LessThanConstraintComponent ex:a \"6\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p",
        "LessThanConstraintComponent ex:a \"6\"^^<http://www.w3.org/2001/XMLSchema#integer> "
        "ex:p"}},
      {"lessThan: an incomparable pair fails; other nodes' values do not count",
       "sh:path ex:p ; sh:lessThan ex:q",
       "ex:a ex:p 1, \"x\" ; ex:q 2 . ex:b ex:q 0 .",
       {"LessThanConstraintComponent ex:a \"x\" ex:p"}},
      {"lessThanOrEquals",
       "sh:path ex:p ; sh:lessThanOrEquals ex:q",
       "ex:a ex:p 2, 3 ; ex:q 2 .",
       {"LessThanOrEqualsConstraintComponent ex:a "
        "\"3\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p"}},
  };
  for (const ConstraintCase& c : cases) check(c);
}

// Value lists longer than a few members are compared through hash sets; the results are the
// same as for short lists.
TEST(ConstraintEvaluation, PropertyPairsOverLongValueLists) {
  // Builds one triple line listing ex:v<first> to ex:v<last>, inclusive, as objects of predicate
  // on ex:a.
  const auto objects = [](std::string_view predicate, int first, int last) {
    std::string text = "ex:a " + std::string(predicate) + " ";
    for (int i = first; i <= last; ++i) text += (i > first ? ", ex:v" : "ex:v") + std::to_string(i);
    return text + " .\n";
  };
  // p holds v0 to v39 and q holds v1 to v40. equals therefore reports v0 and v40, and disjoint
  // reports the 39 shared values.
  const std::string equal_but_ends = objects("ex:p", 0, 39) + objects("ex:q", 1, 40);
  // p holds v0 to v39 and q holds v39 to v60, so only v39 is shared.
  const std::string one_shared = objects("ex:p", 0, 39) + objects("ex:q", 39, 60);
  const ConstraintCase cases[] = {
      {"equals",
       "sh:path ex:p ; sh:equals ex:q",
       equal_but_ends.c_str(),
       {"EqualsConstraintComponent ex:a ex:v0 ex:p", "EqualsConstraintComponent ex:a ex:v40 ex:p"}},
      {"disjoint", "sh:path ex:p ; sh:disjoint ex:q", equal_but_ends.c_str(),
       [] {
         Shown all;
         for (int i = 1; i <= 39; ++i) {
           all.insert("DisjointConstraintComponent ex:a ex:v" + std::to_string(i) + " ex:p");
         }
         return all;
       }()},
      {"disjoint with one shared value",
       "sh:path ex:p ; sh:disjoint ex:q",
       one_shared.c_str(),
       {"DisjointConstraintComponent ex:a ex:v39 ex:p"}},
  };
  for (const ConstraintCase& c : cases) check(c);
}

// The order of the equals results is part of the contract: the value nodes first, in their order,
// then the other property's values.
TEST(ConstraintEvaluation, EqualsReportsValuesBeforeOthers) {
  const CompiledShapes shapes =
      compiled("ex:S a sh:PropertyShape ; sh:path ex:p ; sh:equals ex:q .");
  // ex:a1 is in p but not q and ex:c is in q but not p. ex:b is in both and gives nothing.
  rdf::Dataset data = trig("ex:a ex:p ex:b, ex:a1 ; ex:q ex:c, ex:b .");
  const BatchRun run = run_batch(shapes, "ex:S", {"ex:a"}, data);
  ASSERT_FALSE(run.error);
  ASSERT_EQ(run.results.size(), 2u);
  // The results are indexed directly, so the order is asserted, not only the set.
  EXPECT_EQ(*run.results[0].value, fixtures::term("ex:a1"));
  EXPECT_EQ(*run.results[1].value, fixtures::term("ex:c"));
}

// ex:Fails has an empty sh:in, so every node fails it. ex:Off is the same shape but deactivated.
constexpr std::string_view kMemberShapes = R"(
  ex:IsX a sh:NodeShape ; sh:hasValue ex:x .
  ex:IsIri a sh:NodeShape ; sh:nodeKind sh:IRI .
  ex:IsLiteral a sh:NodeShape ; sh:nodeKind sh:Literal .
  ex:Fails a sh:NodeShape ; sh:in ( ) .
  ex:Off a sh:NodeShape ; sh:in ( ) ; sh:deactivated true .
)";

TEST(ConstraintEvaluation, LogicalConstraints) {
  // ex:x and ex:y are IRIs; only ex:x is ex:x; and 1 is a literal.
  const char* data = "ex:a ex:p ex:x, ex:y, 1 .";
  const ConstraintCase cases[] = {
      {"not",
       "sh:path ex:p ; sh:not ex:IsIri",
       data,
       {"NotConstraintComponent ex:a ex:x ex:p", "NotConstraintComponent ex:a ex:y ex:p"}},
      {"and",
       "sh:path ex:p ; sh:and ( ex:IsIri ex:IsX )",
       data,
       {"AndConstraintComponent ex:a ex:y ex:p",
        "AndConstraintComponent ex:a \"1\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p"}},
      {"or",
       "sh:path ex:p ; sh:or ( ex:IsX ex:IsLiteral )",
       data,
       {"OrConstraintComponent ex:a ex:y ex:p"}},
      {"xone: a value conforming to both members fails",
       "sh:path ex:p ; sh:xone ( ex:IsIri ex:IsX )",
       data,
       {"XoneConstraintComponent ex:a ex:x ex:p",
        "XoneConstraintComponent ex:a \"1\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:p"}},
      {"an empty and passes, an empty or and xone fail",
       "sh:path ex:p ; sh:and ( ) ; sh:or ( ) ; sh:xone ( )",
       "ex:a ex:p ex:x .",
       {"OrConstraintComponent ex:a ex:x ex:p", "XoneConstraintComponent ex:a ex:x ex:p"}},
      {"a deactivated member conforms",
       "sh:path ex:p ; sh:and ( ex:Off ) ; sh:not ex:Off",
       "ex:a ex:p ex:x .",
       {"NotConstraintComponent ex:a ex:x ex:p"}},
      {"member results never reach the output",
       "sh:path ex:p ; sh:or ( ex:Fails ex:IsIri )",
       "ex:a ex:p ex:x .",
       {}},
  };
  for (const ConstraintCase& c : cases) check(c, kMemberShapes);
}

// Every member is evaluated, so an error in a later member surfaces even when an earlier one has
// already decided the outcome.
TEST(ConstraintEvaluation, LogicalMembersAreAllEvaluated) {
  // A validator that returns ?failure=true turns into a ValidationFailure run error rather than a
  // result.
  const std::string failing = R"(
    ex:Broken a sh:NodeShape ; sh:sparql ex:Failing .
    ex:Failing sh:select "SELECT $this ?failure WHERE { BIND(true AS ?failure) }" .
  )";
  // In each list the earlier members already decide the outcome for ex:x. It conforms to ex:IsIri
  // in the or. It fails ex:IsLiteral in the and. It conforms to both ex:IsIri and ex:IsX in the
  // xone. ex:Broken is still evaluated in each case.
  for (const char* constraint :
       {"sh:or ( ex:IsIri ex:Broken )", "sh:and ( ex:IsLiteral ex:Broken )",
        "sh:xone ( ex:IsIri ex:IsX ex:Broken )"}) {
    SCOPED_TRACE(constraint);
    const CompiledShapes shapes =
        compiled("ex:S a sh:PropertyShape ; sh:path ex:p ; " + std::string(constraint) + " .\n" +
                 std::string(kMemberShapes) + failing);
    rdf::Dataset data = trig("ex:a ex:p ex:x .");
    const BatchRun run = run_batch(shapes, "ex:S", {"ex:a"}, data);
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind(), Error::Kind::ValidationFailure);
    EXPECT_EQ(run.error->message(),
              "SPARQL constraint <http://example.org/Failing> returned ?failure=true");
  }
}

TEST(ConstraintEvaluation, NodeConstraintsCarryTheNestedResultsAsDetails) {
  // ex:x has one ex:q value and passes ex:Inner. ex:y fails twice: it has two ex:q values, and it
  // is ex:y, which the sh:not forbids. Both inner results appear as details of the one outer
  // result.
  const ConstraintCase cases[] = {
      {"the value node's results under the nested shape become details",
       "sh:path ex:p ; sh:node ex:Inner",
       "ex:a ex:p ex:x, ex:y . ex:x ex:q 1 . ex:y ex:q 1, 2 .",
       {"NodeConstraintComponent ex:a ex:y ex:p { MaxCountConstraintComponent ex:y - ex:q; "
        "NotConstraintComponent ex:y ex:y -; }"}},
      {"a deactivated nested shape conforms",
       "sh:path ex:p ; sh:node ex:Off",
       "ex:a ex:p ex:x .",
       {}},
      {"no value nodes, nothing to check", "sh:path ex:p ; sh:node ex:Fails", "", {}},
  };
  for (const ConstraintCase& c : cases) {
    check(c, std::string(kMemberShapes) + R"(
      ex:Inner a sh:NodeShape ; sh:not [ sh:hasValue ex:y ] ;
        sh:property [ sh:path ex:q ; sh:maxCount 1 ] .
    )");
  }
}

TEST(ConstraintEvaluation, PropertyShapeResultsAreTopLevel) {
  const CompiledShapes shapes = compiled(R"(
    ex:N a sh:NodeShape ; sh:property ex:P .
    ex:P sh:path ex:p ; sh:property ex:Q .
    ex:Q sh:path ex:q ; sh:datatype xsd:string .
  )");
  // ex:b's value 1 fails ex:Q. The result is reported at the top level with ex:Q's shape index,
  // not nested under ex:P.
  rdf::Dataset data = trig("ex:a ex:p ex:b, ex:c . ex:b ex:q 1 . ex:c ex:q \"s\" .");
  const BatchRun run = run_batch(shapes, "ex:N", {"ex:a"}, data);
  ASSERT_FALSE(run.error);
  EXPECT_EQ(fixtures::shown(run.results),
            (Shown{"DatatypeConstraintComponent ex:b "
                   "\"1\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:q"}));
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].shape, fixtures::shape_index(shapes, "ex:Q"));
}

// ex:S carries qualified value shapes on ex:p; the parent ex:N holds it with its siblings.
constexpr std::string_view kQualifiedShapes = R"(
  ex:N a sh:NodeShape ; sh:property ex:S, ex:T, ex:U .
  ex:T sh:path ex:p ; sh:qualifiedValueShape ex:IsIri ; sh:qualifiedValueShapesDisjoint true .
  ex:U sh:path ex:p ; sh:qualifiedValueShape ex:IsX ; sh:qualifiedMaxCount 5 .
  ex:IsX a sh:NodeShape ; sh:hasValue ex:x .
  ex:IsIri a sh:NodeShape ; sh:nodeKind sh:IRI .
  ex:IsLiteral a sh:NodeShape ; sh:nodeKind sh:Literal .
)";

// Without the disjoint flag, siblings are ignored. With it, a value is not counted if it also
// conforms to a sibling's qualified shape: ex:IsIri for ex:T, or ex:IsX for ex:U.
TEST(ConstraintEvaluation, QualifiedValueShapes) {
  const ConstraintCase cases[] = {
      {"qualifiedMinCount without values still fails",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsX ; sh:qualifiedMinCount 1",
       "",
       {"QualifiedMinCountConstraintComponent ex:a - ex:p"}},
      {"too few conforming values",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsIri ; sh:qualifiedMinCount 3",
       "ex:a ex:p ex:x, ex:y, 1 .",
       {"QualifiedMinCountConstraintComponent ex:a - ex:p"}},
      {"too many conforming values",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsIri ; sh:qualifiedMaxCount 1",
       "ex:a ex:p ex:x, ex:y, 1 .",
       {"QualifiedMaxCountConstraintComponent ex:a - ex:p"}},
      {"both bounds broken at once",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsLiteral ; sh:qualifiedMinCount 2 ; "
       "sh:qualifiedMaxCount -1",
       "ex:a ex:p ex:x, 1 .",
       {"QualifiedMinCountConstraintComponent ex:a - ex:p",
        "QualifiedMaxCountConstraintComponent ex:a - ex:p"}},
      {"siblings are ignored without the disjoint flag",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsX ; sh:qualifiedMinCount 1",
       "ex:a ex:p ex:x .",
       {}},
      {"disjoint: a value that also conforms to a sibling's shape does not count",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsX ; sh:qualifiedMinCount 1 ; "
       "sh:qualifiedValueShapesDisjoint true",
       "ex:a ex:p ex:x .",
       {"QualifiedMinCountConstraintComponent ex:a - ex:p"}},
      {"disjoint: a value outside every sibling's shape counts",
       "sh:path ex:p ; sh:qualifiedValueShape ex:IsLiteral ; sh:qualifiedMinCount 1 ; "
       "sh:qualifiedValueShapesDisjoint true",
       "ex:a ex:p 1 .",
       {}},
  };
  for (const ConstraintCase& c : cases) check(c, kQualifiedShapes);
}

// The batch hint: in one batch, a focus node without values is tested when another focus node of
// the batch has values; alone, it is not. A maximum below zero makes the test visible.
TEST(ConstraintEvaluation, QualifiedTestFollowsTheBatchHint) {
  // The maximum of -1 fails even with zero conforming values, so any run of the test shows a
  // result. ex:a has ex:y, which does not conform to ex:IsX.
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:PropertyShape ; sh:path ex:p ; sh:qualifiedValueShape ex:IsX ; sh:qualifiedMaxCount -1 .
    ex:IsX a sh:NodeShape ; sh:hasValue ex:x .
  )");
  rdf::Dataset data = trig("ex:a ex:p ex:y .");
  // ex:a has values, so ex:b, which has none, is tested in the same batch.
  EXPECT_EQ(fixtures::shown(run_batch(shapes, "ex:S", {"ex:a", "ex:b"}, data).results),
            (Shown{"QualifiedMaxCountConstraintComponent ex:a - ex:p",
                   "QualifiedMaxCountConstraintComponent ex:b - ex:p"}));
  // Neither focus node in these batches has values, so the test is skipped.
  EXPECT_EQ(fixtures::shown(run_batch(shapes, "ex:S", {"ex:b"}, data).results), Shown{});
  EXPECT_EQ(fixtures::shown(run_batch(shapes, "ex:S", {"ex:b", "ex:c"}, data).results), Shown{});
}

TEST(ConstraintEvaluation, ClosedShapes) {
  // ex:z's back link is a triple about ex:z, not about ex:a.
  const char* data = R"(
    ex:a a ex:C, rdfs:Resource ; ex:p 1 ; ex:q ex:z ; ex:r "r" .
    ex:z ex:back ex:a .
  )";
  struct Case {
    const char* name;
    const char* shape;
    Shown expected;
  };
  // rdf:type ex:C is not allowed because rdf:type is not ignored, but rdf:type rdfs:Resource is
  // never reported. ex:p is allowed through the property path and ex:r through the ignored list.
  const Case cases[] = {
      {"ignored properties and property paths are allowed; rdf:type rdfs:Resource always",
       "sh:closed true ; sh:ignoredProperties ( ex:r ) ; sh:property [ sh:path ex:p ]",
       {"ClosedConstraintComponent ex:a ex:C rdf:type",
        "ClosedConstraintComponent ex:a ex:z ex:q"}},
      {"rdf:type ignored", "sh:closed true ; sh:ignoredProperties ( rdf:type ex:p ex:q ex:r )", {}},
      {"inverse paths allow nothing",
       "sh:closed true ; sh:ignoredProperties ( rdf:type ex:p ex:r ) ; "
       "sh:property [ sh:path [ sh:inversePath ex:q ] ]",
       {"ClosedConstraintComponent ex:a ex:z ex:q"}},
      {"closed false", "sh:closed false", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledShapes shapes = compiled("ex:S a sh:NodeShape ; " + std::string(c.shape) + " .");
    rdf::Dataset graph = trig(data);
    const BatchRun run = run_batch(shapes, "ex:S", {"ex:a"}, graph);
    ASSERT_FALSE(run.error) << run.error->display();
    EXPECT_EQ(fixtures::shown(run.results), c.expected);
  }
}

TEST(ConstraintEvaluation, ClosedPropertyShapesSkipLiteralValues) {
  const CompiledShapes shapes =
      compiled("ex:S a sh:PropertyShape ; sh:path ex:p ; sh:closed true .");
  // The literal 1 is skipped. ex:b declares no properties, so its ex:q 2 is reported with focus
  // ex:a and path ex:q.
  rdf::Dataset data = trig("ex:a ex:p 1, ex:b . ex:b ex:q 2 .");
  EXPECT_EQ(fixtures::shown(run_batch(shapes, "ex:S", {"ex:a"}, data).results),
            (Shown{"ClosedConstraintComponent ex:a "
                   "\"2\"^^<http://www.w3.org/2001/XMLSchema#integer> ex:q"}));
}

TEST(ConstraintEvaluation, DeactivatedShapesGiveNothing) {
  const CompiledShapes shapes =
      compiled("ex:S a sh:PropertyShape ; sh:path ex:p ; sh:minCount 1 ; sh:deactivated true .");
  rdf::Dataset data = trig("");
  // The last argument is a depth of zero. Over empty data, minCount 1 would otherwise report both
  // focus nodes.
  const BatchRun run = run_batch(shapes, "ex:S", {"ex:a", "ex:b"}, data, 0);
  EXPECT_FALSE(run.error) << "a deactivated shape is answered before the depth test";
  EXPECT_TRUE(run.results.empty());
}

// Catastrophic backtracking over long data ends in the regex layer's error, not a hung thread.
TEST(ConstraintEvaluation, CatastrophicPatternsEndInTheMatchError) {
  // The nested alternations and quantifiers, together with the trailing "!", which stops the end
  // anchor from matching, force the matcher through many alternatives over the 50000 characters.
  const CompiledShapes shapes =
      compiled(R"(ex:S a sh:PropertyShape ; sh:path ex:p ; sh:pattern "^(a|a)*(a+)+$" .)");
  rdf::Dataset data;
  fixtures::add(data, fixtures::term("ex:a"), fixtures::term("ex:p"),
                fixtures::literal(std::string(50000, 'a') + "!"));
  const BatchRun run = run_batch(shapes, "ex:S", {"ex:a"}, data);
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->kind(), Error::Kind::Runtime);
  // Only the prefix is fixed. The rest is the regex layer's own message.
  EXPECT_TRUE(run.error->message().starts_with("sh:pattern matching failed: "))
      << run.error->message();
}

}  // namespace
}  // namespace engine
