/*
 * Tests how each SHACL constraint component that the reader takes from a shape is lowered into an
 * engine Constraint. A component may instead lower to nothing, when its flag is off, or fail with
 * an Invalid error. The helpers parse a TriG body with the fixtures and read the components of one
 * shape. Each component goes to lower_one with the graph, the shape term, the property-shape flag
 * and an index from shape terms to positions. Tests then take the expected variant form and check
 * its fields, run its prepared queries against an empty dataset, or compare error messages word
 * for word.
 */
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/constraints/constraint.hpp"
#include "engine/constraints/reader.hpp"
#include "engine/graph/lookups.hpp"
#include "graph_fixtures.hpp"

namespace engine::constraints {
namespace {

namespace model = shacl_structural_model;
using fixtures::term;
using fixtures::trig;
using fixtures::typed;
using model::Component;
using Lowered = Result<std::optional<Constraint>>;

// Maps each listed shape term to its position in the list, so {"ex:A", "ex:B"} gives ex:A → 0 and
// ex:B → 1; shape references in constraints are checked against these numbers.
ShapeIndex index_of(const std::vector<std::string_view>& shapes) {
  ShapeIndex index;
  for (std::size_t i = 0; i < shapes.size(); ++i) index.emplace(term(shapes[i]), i);
  return index;
}

// Every constraint component of `shape` as the reader gives it, lowered in order; the listed
// nodes are the compiled shapes, with their positions as indices.
std::vector<Lowered> lower_shape(std::string_view body,
                                 const std::vector<std::string_view>& shapes = {},
                                 std::string_view shape = "ex:S") {
  const rdf::Dataset graph = trig(body);
  // A shape is treated as a property shape only when it has a path value, so a body without
  // sh:path, such as "ex:S sh:minExclusive 5 .", is lowered as a node shape.
  const bool is_property = !graph::values(graph, term(shape), "path").empty();
  auto components = read(graph, term(shape), is_property);
  EXPECT_TRUE(components) << components.error().display();
  std::vector<Lowered> lowered;
  // An empty result makes the caller's size check fail as well, after the reader's error has been
  // shown.
  if (!components) return lowered;
  const ShapeIndex index = index_of(shapes);
  // Results follow the reader's order, not the order in the Turtle text, and every component is
  // lowered with the same index; components are moved in because lower_one takes them by value.
  for (Component& component : *components) {
    lowered.push_back(lower_one(graph, term(shape), is_property, index, std::move(component)));
  }
  return lowered;
}

// The one constraint that the shape's only component lowers to.
Constraint lower_single(std::string_view body, const std::vector<std::string_view>& shapes = {},
                        std::string_view shape = "ex:S") {
  std::vector<Lowered> lowered = lower_shape(body, shapes, shape);
  EXPECT_EQ(lowered.size(), 1u);
  // Three ways to fail: the shape has other than one component, the lowering returned an error, or
  // it succeeded with no constraint, as a flag that is off does.
  if (lowered.size() != 1 || !lowered.front() || !*lowered.front()) {
    ADD_FAILURE() << "no constraint"
                  << (!lowered.empty() && !lowered.front() ? lowered.front().error().display()
                                                           : "");
    // Returns a UniqueLang constraint so the test can go on; any form_of that asks for another
    // form then throws, which fails the test again.
    return Constraint{Constraint::UniqueLang{}};
  }
  return std::move(**lowered.front());
}

// A copy of the constraint's form; another variant throws, which fails the test.
template <typename Form>
Form form_of(const Constraint& constraint) {
  return std::get<Form>(constraint.form);
}

// Orders set members by their N-Triples text, so checks do not depend on hash order; a quoted
// literal such as "1"^^… or "b" starts with a double quote, which sorts before the '<' of an IRI.
std::vector<rdf::Term> sorted(const rdf::HashSet<rdf::Term>& set) {
  std::vector<rdf::Term> out(set.begin(), set.end());
  std::ranges::sort(out, {}, [](const rdf::Term& t) { return rdf::to_ntriples(t); });
  return out;
}

// The reader gives hasValue, class, datatype, nodeKind, languageIn and then in, which is the order
// the indices below expect; sh:in lists ex:a twice, but members is a set and holds it once.
TEST(ConstraintLowering, ValueParametersKeepTheirTerms) {
  const auto lowered = lower_shape(R"(
    ex:S sh:path ex:p ; sh:hasValue "v"@en ; sh:class ex:C ; sh:datatype xsd:date ;
      sh:nodeKind sh:BlankNodeOrLiteral ; sh:in (ex:a "b" ex:a 1) ;
      sh:languageIn ("EN-us" "de" "ÄB-X") .
  )");
  ASSERT_EQ(lowered.size(), 6u);
  for (const auto& one : lowered) ASSERT_TRUE(one && *one) << one.error().display();
  EXPECT_EQ(form_of<Constraint::HasValue>(**lowered[0]).term, fixtures::tagged("v", "en"));
  EXPECT_EQ(form_of<Constraint::Class>(**lowered[1]).class_term, term("ex:C"));
  EXPECT_EQ(form_of<Constraint::Datatype>(**lowered[2]).test.iri(), term("xsd:date").value());
  // The node kind keeps only its local name, without the sh: namespace.
  EXPECT_EQ(form_of<Constraint::NodeKind>(**lowered[3]).kind, "BlankNodeOrLiteral");
  // Lowercased in ASCII only: the non-ASCII letter keeps its case.
  EXPECT_EQ(form_of<Constraint::LanguageIn>(**lowered[4]).ranges,
            (std::vector<std::string>{"en-us", "de", "Äb-x"}));
  EXPECT_EQ(
      sorted(form_of<Constraint::In>(**lowered[5]).members),
      (std::vector<rdf::Term>{typed("1", "xsd:integer"), fixtures::literal("b"), term("ex:a")}));
}

// A false flag lowers to success holding an empty optional, not to an error; lower_one is called
// directly with an empty dataset and an empty shape index.
TEST(ConstraintLowering, FlagsThatAreOffGiveNoConstraint) {
  const rdf::Dataset empty;
  for (const Component& off :
       {Component{Component::UniqueLang{false}}, Component{Component::Closed{{}, false}}}) {
    const auto lowered = lower_one(empty, term("ex:S"), true, {}, off);
    ASSERT_TRUE(lowered) << lowered.error().display();
    EXPECT_FALSE(lowered->has_value());
  }
  const auto unique = lower_single("ex:S sh:path ex:p ; sh:uniqueLang true .");
  EXPECT_TRUE(std::holds_alternative<Constraint::UniqueLang>(unique.form));
}

// Each count or length keeps whether it is a lower bound, the lexical text and the original
// literal; "300" keeps its text although it is typed xsd:unsignedByte.
TEST(ConstraintLowering, CountsAndLengthsAreParsedIntegers) {
  const auto lowered = lower_shape(R"(
    ex:S sh:path ex:p ; sh:minCount 1 ; sh:maxCount 3 ;
      sh:minLength "2"^^xsd:int ; sh:maxLength "300"^^xsd:unsignedByte .
  )");
  ASSERT_EQ(lowered.size(), 4u);
  for (const auto& one : lowered) ASSERT_TRUE(one && *one) << one.error().display();
  const auto min_count = form_of<Constraint::Count>(**lowered[0]);
  const auto max_count = form_of<Constraint::Count>(**lowered[1]);
  const auto min_length = form_of<Constraint::Length>(**lowered[2]);
  const auto max_length = form_of<Constraint::Length>(**lowered[3]);
  EXPECT_TRUE(min_count.is_min);
  EXPECT_FALSE(max_count.is_min);
  EXPECT_TRUE(min_length.is_min);
  EXPECT_FALSE(max_length.is_min);
  EXPECT_EQ(min_count.parameter.text(), "1");
  EXPECT_EQ(max_count.parameter.text(), "3");
  EXPECT_EQ(min_length.parameter.text(), "2");
  EXPECT_EQ(max_length.parameter.text(), "300");
  EXPECT_EQ(min_length.parameter.literal, typed("2", "xsd:int"));
}

TEST(ConstraintLowering, RangesCompareValueNodesWithTheLimit) {
  struct Case {
    const char* parameter;
    const char* component;
    query::Operator op;
    bool four, five, six;  // whether 4, 5 and 6 meet a limit of 5
  };
  const Case cases[] = {
      {"minExclusive", "MinExclusiveConstraintComponent", query::Operator::Greater, false, false,
       true},
      {"minInclusive", "MinInclusiveConstraintComponent", query::Operator::GreaterOrEqual, false,
       true, true},
      {"maxExclusive", "MaxExclusiveConstraintComponent", query::Operator::Less, true, false,
       false},
      {"maxInclusive", "MaxInclusiveConstraintComponent", query::Operator::LessOrEqual, true, true,
       false},
  };
  const rdf::Dataset empty;
  // Each case lowers a node shape with a limit of 5. For example, minExclusive gives Greater, so 4
  // and 5.0 fail and 6 passes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    const auto range =
        form_of<Constraint::Range>(lower_single("ex:S sh:" + std::string(c.parameter) + " 5 ."));
    EXPECT_EQ(range.component, c.component);
    ASSERT_TRUE(range.query.direct);
    EXPECT_EQ(range.query.direct->op, c.op);
    EXPECT_EQ(range.query.direct->constant, typed("5", "xsd:integer"));
    // The prepared query itself, not only the fast path, compares by SPARQL's numeric rules.
    const bool expected[] = {c.four, c.five, c.six};
    const char* values[] = {"4", "5.0", "6"};
    for (int i = 0; i < 3; ++i) {
      // The middle value is the decimal 5.0, which equals the integer 5 only by numeric
      // comparison, not by lexical form.
      const auto value = typed(values[i], i == 1 ? "xsd:decimal" : "xsd:integer");
      auto met = value::expression_by_query(range.query, empty, value, std::nullopt);
      ASSERT_TRUE(met) << met.error().display();
      EXPECT_EQ(*met, expected[i]) << values[i];
      // Both evaluators must give the same answer for every value.
      EXPECT_EQ(value::expression(range.query, empty, value), *met) << values[i];
    }
  }
}

// A limit is pasted into the query text; its N-Triples escapes keep whatever it holds inside
// the literal, so the query still compares with exactly that literal and nothing else.
TEST(ConstraintLowering, RangeLimitTextCannotChangeTheQuery) {
  // Each text holds quotes, braces, a comment sign, backslashes, escape-like sequences or control
  // characters that would end the literal or the query if pasted in unescaped.
  const std::string hostile[] = {
      R"(5" AS ?ok) WHERE { } } SELECT (true AS ?ok) WHERE {)",
      R"(\" ) } #)",
      R"(back\slash\\u0022 } \)",
      "line\nbreak\r\t} \x01",
      "\\",
  };
  const rdf::Dataset empty;
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    // The same text is tried as a plain, a language-tagged and an explicitly xsd:string-typed
    // literal.
    const rdf::Term limits[] = {rdf::Term::literal(text), rdf::Term::tagged(text, "en"),
                                rdf::Term::typed(text, std::string(rdf::kXsdString))};
    for (const rdf::Term& limit : limits) {
      // A node shape with no shape index; the limit goes straight into the component, bypassing
      // the Turtle parser.
      auto lowered =
          lower_one(empty, term("ex:S"), false, {}, Component{Component::MaxInclusive{limit}});
      ASSERT_TRUE(lowered && *lowered) << lowered.error().display();
      const auto range = form_of<Constraint::Range>(**lowered);
      ASSERT_TRUE(range.query.direct);
      EXPECT_EQ(range.query.direct->constant, limit);
      if (!limit.language().empty()) continue;  // SPARQL does not order language-tagged texts
      // Equal to the limit: met; a text after it: not met, which a query rewritten to answer
      // true whatever the value would get wrong.
      auto equal = value::expression_by_query(range.query, empty, limit, std::nullopt);
      ASSERT_TRUE(equal) << equal.error().display();
      EXPECT_TRUE(*equal);
      // Appending "~" gives a longer string with the same prefix, which orders after the limit, so
      // maxInclusive must not be met.
      auto above = value::expression_by_query(range.query, empty, rdf::Term::literal(text + "~"),
                                              std::nullopt);
      ASSERT_TRUE(above) << above.error().display();
      EXPECT_FALSE(*above);
    }
  }
}

// Equals and disjoint carry no query. The two lessThan forms carry one that takes the value node
// as third argument and the other predicate's value as fourth.
TEST(ConstraintLowering, PairsNameTheirPredicate) {
  const auto lowered = lower_shape(R"(
    ex:S sh:path ex:p ; sh:equals ex:e ; sh:disjoint ex:d ; sh:lessThan ex:l ;
      sh:lessThanOrEquals ex:le .
  )");
  ASSERT_EQ(lowered.size(), 4u);
  for (const auto& one : lowered) ASSERT_TRUE(one && *one) << one.error().display();
  const auto equals = form_of<Constraint::Pair>(**lowered[0]);
  const auto disjoint = form_of<Constraint::Pair>(**lowered[1]);
  const auto less = form_of<Constraint::Pair>(**lowered[2]);
  const auto less_or_equal = form_of<Constraint::Pair>(**lowered[3]);
  EXPECT_EQ(equals.predicate, term("ex:e"));
  EXPECT_EQ(equals.component, "EqualsConstraintComponent");
  EXPECT_FALSE(equals.query);
  EXPECT_EQ(disjoint.predicate, term("ex:d"));
  EXPECT_EQ(disjoint.component, "DisjointConstraintComponent");
  EXPECT_FALSE(disjoint.query);
  EXPECT_EQ(less.predicate, term("ex:l"));
  EXPECT_EQ(less.component, "LessThanConstraintComponent");
  EXPECT_EQ(less_or_equal.component, "LessThanOrEqualsConstraintComponent");
  ASSERT_TRUE(less.query && less_or_equal.query);
  const rdf::Dataset empty;
  const auto one = typed("1", "xsd:integer");
  const auto two = typed("2", "xsd:integer");
  for (const auto* query : {&*less.query, &*less_or_equal.query}) {
    EXPECT_EQ(value::expression_by_query(*query, empty, one, two), true);
    EXPECT_EQ(value::expression_by_query(*query, empty, two, one), false);
    // Two IRIs cannot be ordered.
    EXPECT_EQ(value::expression_by_query(*query, empty, term("ex:a"), term("ex:b")), false);
  }
  // Equal values tell the two forms apart: 1 < 1 fails while 1 <= 1 holds.
  EXPECT_EQ(value::expression_by_query(*less.query, empty, one, one), false);
  EXPECT_EQ(value::expression_by_query(*less_or_equal.query, empty, one, one), true);
}

// The reader gives node, not, and, or, xone, in that order. Indices come from the list A=0, B=1,
// C=2 and keep list order, so sh:and (ex:B ex:A) becomes {1, 0} and sh:not gives a one-element
// list.
TEST(ConstraintLowering, ShapeReferencesBecomeIndices) {
  const auto lowered = lower_shape(R"(
    ex:S sh:and (ex:B ex:A) ; sh:or (ex:A) ; sh:xone (ex:C ex:A ex:B) ; sh:not ex:C ; sh:node ex:B .
  )",
                                   {"ex:A", "ex:B", "ex:C"});
  ASSERT_EQ(lowered.size(), 5u);
  for (const auto& one : lowered) ASSERT_TRUE(one && *one) << one.error().display();
  const auto node = form_of<Constraint::Node>(**lowered[0]);
  const auto negation = form_of<Constraint::Logical>(**lowered[1]);
  const auto conjunction = form_of<Constraint::Logical>(**lowered[2]);
  const auto disjunction = form_of<Constraint::Logical>(**lowered[3]);
  const auto exclusive = form_of<Constraint::Logical>(**lowered[4]);
  EXPECT_EQ(node.shape, 1u);
  EXPECT_EQ(negation.shapes, (std::vector<std::size_t>{2}));
  EXPECT_EQ(negation.component, "NotConstraintComponent");
  EXPECT_EQ(conjunction.shapes, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(conjunction.component, "AndConstraintComponent");
  EXPECT_EQ(disjunction.shapes, (std::vector<std::size_t>{0}));
  EXPECT_EQ(disjunction.component, "OrConstraintComponent");
  EXPECT_EQ(exclusive.shapes, (std::vector<std::size_t>{2, 0, 1}));
  EXPECT_EQ(exclusive.component, "XoneConstraintComponent");
}

TEST(ConstraintLowering, PatternsCompileWithTheirFlags) {
  MatchAllowance matching;
  const auto ignoring_case = form_of<Constraint::Pattern>(lower_single(R"(
    ex:S sh:path ex:p ; sh:pattern "^ab+$" ; sh:flags "i" .)"));
  const auto exact = form_of<Constraint::Pattern>(lower_single(R"(
    ex:S sh:path ex:p ; sh:pattern "^ab+$" .)"));
  ASSERT_TRUE(ignoring_case.pattern && exact.pattern);
  // With the "i" flag, "ABB" matches "^ab+$"; without it only lowercase input matches.
  EXPECT_EQ(ignoring_case.pattern->is_match("ABB", matching), true);
  EXPECT_EQ(exact.pattern->is_match("ABB", matching), false);
  EXPECT_EQ(exact.pattern->is_match("abb", matching), true);
}

// Siblings come from every parent's other property shapes; a qualified value shape equal to
// this one's own is never a sibling.
constexpr std::string_view kSiblings = R"(
  ex:Parent sh:property ex:S, ex:PA, ex:PB, ex:PSame, ex:PNone .
  ex:Other sh:property ex:S, ex:PC .
  ex:S sh:path ex:p ; sh:qualifiedValueShape ex:Q ; sh:qualifiedMinCount true ;
    sh:qualifiedMaxCount 2 ; sh:qualifiedValueShapesDisjoint true .
  ex:PA sh:path ex:a ; sh:qualifiedValueShape ex:A .
  ex:PB sh:path ex:b ; sh:qualifiedValueShape ex:B .
  ex:PSame sh:path ex:s ; sh:qualifiedValueShape ex:Q .
  ex:PNone sh:path ex:n .
  ex:PC sh:path ex:c ; sh:qualifiedValueShape ex:C .
  ex:Unrelated sh:property ex:PU .
  ex:PU sh:path ex:u ; sh:qualifiedValueShape ex:U .
)";
// Positions give A=0, B=1, C=2, Q=3 and U=4.
const std::vector<std::string_view> kSiblingShapes = {"ex:A", "ex:B", "ex:C", "ex:Q", "ex:U"};

TEST(ConstraintLowering, DisjointQualifiedShapesCollectSiblingsFromEveryParent) {
  // Siblings come from PA (A) and PB (B) under ex:Parent and PC (C) under ex:Other. PSame shares Q
  // and is left out, PNone has no qualified shape, and ex:Unrelated is not a parent of ex:S, so
  // the result is {0, 1, 2} in any order.
  const auto qualified = form_of<Constraint::Qualified>(lower_single(kSiblings, kSiblingShapes));
  EXPECT_EQ(qualified.shape, 3u);
  EXPECT_TRUE(qualified.disjoint);
  std::vector<std::size_t> siblings = qualified.siblings;
  std::ranges::sort(siblings);
  EXPECT_EQ(siblings, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_TRUE(qualified.min && qualified.max);
  // A boolean true given as qualifiedMinCount is accepted, shown as "True", and admits a count of
  // 1 but not 0.
  EXPECT_EQ(qualified.min->text(), "True");
  EXPECT_TRUE(qualified.min->allows(1, true));
  EXPECT_FALSE(qualified.min->allows(0, true));
  EXPECT_EQ(qualified.max->text(), "2");
}

TEST(ConstraintLowering, QualifiedShapesWithoutTheFlagHaveNoSiblings) {
  std::string body(kSiblings);
  // 36 is the length of "sh:qualifiedValueShapesDisjoint true", so only that flag is switched to
  // false.
  body.replace(body.find("sh:qualifiedValueShapesDisjoint true"), 36,
               "sh:qualifiedValueShapesDisjoint false");
  const auto qualified = form_of<Constraint::Qualified>(lower_single(body, kSiblingShapes));
  EXPECT_FALSE(qualified.disjoint);
  EXPECT_TRUE(qualified.siblings.empty());
  // Without qualifiedMinCount or qualifiedMaxCount, both bounds stay empty.
  const auto bare = form_of<Constraint::Qualified>(
      lower_single("ex:S sh:path ex:p ; sh:qualifiedValueShape ex:Q .", {"ex:Q"}));
  EXPECT_FALSE(bare.min);
  EXPECT_FALSE(bare.max);
}

// Allowed predicates are the ignored properties plus the predicate paths of the shape's own
// property shapes. The inverse path, the path-less ex:NoPath and ex:P4 of another shape add
// nothing.
TEST(ConstraintLowering, ClosedShapesAllowIgnoredAndOwnIriPaths) {
  const auto closed = form_of<Constraint::Closed>(lower_single(R"(
    ex:S sh:closed true ; sh:ignoredProperties (rdf:type) ;
      sh:property ex:P1, ex:P2, ex:Inverse, ex:NoPath .
    ex:P1 sh:path ex:p1 .
    ex:P2 sh:path ex:p2 .
    ex:Inverse sh:path [ sh:inversePath ex:p3 ] .
    ex:Elsewhere sh:property ex:P4 .
    ex:P4 sh:path ex:p4 .
  )"));
  EXPECT_EQ(sorted(closed.allowed),
            (std::vector<rdf::Term>{term("ex:p1"), term("ex:p2"), term("rdf:type")}));
}

TEST(ConstraintLowering, Refusals) {
  struct Case {
    const char* body;  // Turtle about ex:S; ex:A is the one compiled shape
    const char* message;
  };
  // The refused inputs are a decimal count, a negative count, a plain string length and a
  // non-numeric byte. Also refused: an unknown or blank shape in a list, node or qualified
  // reference, an unknown qualified shape of a disjoint sibling, and a property of a closed shape
  // with two paths.
  const Case cases[] = {
      {"ex:S sh:path ex:p ; sh:minCount 1.5 .",
       R"(Invalid integer parameter sh:minCount: "1.5"^^<http://www.w3.org/2001/XMLSchema#decimal>)"},
      {"ex:S sh:path ex:p ; sh:maxCount -1 .",
       R"(Invalid integer parameter sh:maxCount: "-1"^^<http://www.w3.org/2001/XMLSchema#integer>)"},
      {"ex:S sh:minLength \"5\" .", R"(Invalid integer parameter sh:minLength: "5")"},
      {"ex:S sh:path ex:p ; sh:qualifiedValueShape ex:A ; sh:qualifiedMaxCount \"x\"^^xsd:byte .",
       R"(Invalid integer parameter sh:qualifiedMaxCount: "x"^^<http://www.w3.org/2001/XMLSchema#byte>)"},
      {"ex:S sh:and (ex:A ex:Missing ex:Other) .", "Unknown shape <http://example.org/Missing>"},
      {"ex:S sh:not _:gone .", "Unknown shape _:gone"},
      {"ex:S sh:node ex:Missing .", "Unknown shape <http://example.org/Missing>"},
      {"ex:S sh:path ex:p ; sh:qualifiedValueShape ex:Missing .",
       "Unknown shape <http://example.org/Missing>"},
      {"ex:P sh:property ex:S, ex:T . ex:T sh:qualifiedValueShape ex:Gone . "
       "ex:S sh:path ex:p ; sh:qualifiedValueShape ex:A ; sh:qualifiedValueShapesDisjoint true .",
       "Unknown shape <http://example.org/Gone>"},
      {"ex:S sh:closed true ; sh:property ex:P . ex:P sh:path ex:a, ex:b .",
       "<http://example.org/P> has multiple sh:path values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto lowered = lower_shape(c.body, {"ex:A"});
    // Other components of the same shape may lower fine; only the first failure's kind and message
    // are checked.
    const auto failed = std::ranges::find_if(lowered, [](const Lowered& l) { return !l; });
    ASSERT_NE(failed, lowered.end());
    EXPECT_EQ(failed->error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(failed->error().message(), c.message);
  }
}

// Forms the reader never builds, which only a direct caller can hand in.
TEST(ConstraintLowering, RefusedComponentForms) {
  // An inverse path of ex:p and the plain predicate path ex:p, the two path forms the cases need.
  const model::ShaclPath inverse{model::ShaclPath::Inverse{model::ShaclPath{
      model::ShaclPath::Predicate{*model::Iri::parse(std::string(fixtures::kEx) + "p")}}}};
  const model::ShaclPath predicate{
      model::ShaclPath::Predicate{*model::Iri::parse(std::string(fixtures::kEx) + "p")}};
  struct Case {
    Component component;
    bool is_property;
    const char* message;
  };
  // Each component is lowered alone, with an empty dataset and no shape index, and must fail with
  // exactly the given message.
  const Case cases[] = {
      {{Component::Equals{inverse}}, true, "Pair constraints require a predicate IRI"},
      {{Component::Disjoint{inverse}}, true, "Pair constraints require a predicate IRI"},
      // The path is checked before the shape kind.
      {{Component::LessThan{inverse}}, false, "Pair constraints require a predicate IRI"},
      {{Component::LessThan{predicate}}, false, "Comparison requires a property shape"},
      {{Component::LessThanOrEquals{predicate}}, false, "Comparison requires a property shape"},
      {{Component::MinExclusive{term("_:b")}},
       false,
       "Constraint expression: Parser error at line 1 column 32: expected an expression but found "
       "'_:b'"},
      // No reader makes these terms; pasted as they are they would make the comparison always
      // true, since the query parser decodes the \u escapes of the IRI before reading it.
      {{Component::MaxInclusive{rdf::Term::typed("5", "http://e/a>||true||<http://e/b")}},
       false,
       "Constraint expression: the limit "
       R"("5"^^<http://e/a\u003E\u007C\u007Ctrue\u007C\u007C\u003Chttp://e/b>)"
       " cannot be written into a query"},
      {{Component::MaxInclusive{rdf::Term::tagged("5", "en || true")}},
       false,
       R"(Constraint expression: the limit "5"@en || true cannot be written into a query)"},
      {{Component::Sparql{model::SparqlConstraint{
           term("ex:C"), {fixtures::literal("SELECT $this {}"), {}}, {}, {}, false}}},
       false,
       "Advanced declaration requires the SPARQL/AF lowering context"},
  };
  const rdf::Dataset empty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto lowered = lower_one(empty, term("ex:S"), c.is_property, {}, c.component);
    ASSERT_FALSE(lowered);
    EXPECT_EQ(lowered.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(lowered.error().message(), c.message);
  }
}

// The unbalanced "(a" fails to compile; lowering passes on the same kind and message that
// Pattern::compile gives directly.
TEST(ConstraintLowering, PatternErrorsPassUnchanged) {
  const auto lowered = lower_shape("ex:S sh:path ex:p ; sh:pattern \"(a\" ; sh:flags \"i\" .");
  ASSERT_EQ(lowered.size(), 1u);
  ASSERT_FALSE(lowered.front());
  const auto direct = Pattern::compile("(a", "i");
  ASSERT_FALSE(direct);
  EXPECT_EQ(lowered.front().error().kind(), direct.error().kind());
  EXPECT_EQ(lowered.front().error().message(), direct.error().message());
}

}  // namespace
}  // namespace engine::constraints
