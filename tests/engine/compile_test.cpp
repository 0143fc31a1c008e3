/*
 * Tests CompiledShapes::compile_with_namespaces, which reads a shapes graph given as TriG into
 * indexed Shape records. The helpers list the compiled shapes in index order through shapes(),
 * list them in walk order through order() (indices into shapes()), and look a shape up by its
 * node. The tests cover which nodes become shapes, the byte order of the index, sorting by
 * sh:order even with huge exponents, the fields of a shape, the numeric boolean rewrite, the
 * vocabulary check, and which error wins when there are several.
 */
#include "engine/compile/compiled_shapes.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine {
namespace {

using fixtures::prefixed;
using fixtures::term;

// By default the tests use basic mode, and numeric_booleans is on, so a boolean written "1" reads
// as true.
struct Settings {
  bool advanced = false;
  bool numeric_booleans = true;
};

// Parses the TriG text and compiles it with no caller namespaces.
Result<CompiledShapes> compiled(std::string_view graph, Settings settings = {}) {
  return CompiledShapes::compile_with_namespaces(fixtures::trig(graph), settings.advanced,
                                                 settings.numeric_booleans, {});
}

CompiledShapes compiled_ok(std::string_view graph, Settings settings = {}) {
  auto result = compiled(graph, settings);
  EXPECT_TRUE(result) << result.error().display();
  // On failure this returns an empty CompiledShapes, so the test goes on to its own expectations.
  return result ? std::move(*result) : CompiledShapes();
}

// Shape nodes in index order, prefixed.
std::vector<std::string> shape_nodes(const CompiledShapes& shapes) {
  std::vector<std::string> out;
  for (const Shape& shape : shapes.shapes()) out.push_back(prefixed(shape.node));
  return out;
}

std::vector<std::string> walk(const CompiledShapes& shapes) {
  std::vector<std::string> out;
  // order() holds indices into shapes(), so each index is mapped back to its node.
  for (std::size_t index : shapes.order()) out.push_back(prefixed(shapes.shapes()[index].node));
  return out;
}

const Shape& shape(const CompiledShapes& shapes, std::string_view name) {
  for (const Shape& candidate : shapes.shapes()) {
    if (candidate.node == term(name)) return candidate;
  }
  ADD_FAILURE() << "no shape " << name;
  // A static empty Shape lets a missing name fail the test while still returning a valid
  // reference.
  static const Shape none;
  return none;
}

TEST(Compile, EmptyGraphCompilesToNoShapes) {
  const CompiledShapes shapes = compiled_ok("");
  // An empty graph leaves the walk order empty as well.
  EXPECT_TRUE(shapes.shapes().empty());
  EXPECT_TRUE(shapes.order().empty());
}

TEST(Compile, ShapeSetMembership) {
  struct Case {
    const char* name;
    const char* graph;
    std::set<std::string> shapes;
  };
  // Only the exact types sh:NodeShape and sh:PropertyShape count, so ex:I, typed through a
  // subclass, stays out. The cells of sh:and lists are not shapes, but their members are, and
  // sh:condition rdf:nil adds nothing. Parameter nodes stay out, even when typed through a
  // two-step subclass chain of sh:Parameter, unless they are also typed as a shape.
  const Case cases[] = {
      {"typed shapes, exact types only",
       "ex:N a sh:NodeShape . ex:P a sh:PropertyShape ; sh:path ex:p . "
       "ex:Sub rdfs:subClassOf sh:NodeShape . ex:I a ex:Sub .",
       {"ex:N", "ex:P"}},
      {"target subjects, whatever the object",
       "ex:T1 sh:targetNode \"x\" . ex:T2 sh:targetClass ex:C . ex:T3 sh:targetSubjectsOf ex:p . "
       "ex:T4 sh:targetObjectsOf ex:p .",
       {"ex:T1", "ex:T2", "ex:T3", "ex:T4"}},
      {"sh:target and sh:rule subjects",
       "ex:T sh:target [ a sh:SPARQLTarget ; sh:select \"SELECT ?this { ?this ?p ?o }\" ] . "
       "ex:R sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; "
       "sh:object sh:this ] .",
       {"ex:T", "ex:R"}},
      {"sh:property and sh:node of their own, and their values",
       "ex:P sh:property ex:Q . ex:Q sh:path ex:p . ex:N sh:node ex:M .",
       {"ex:P", "ex:Q", "ex:N", "ex:M"}},
      {"references through the logical parameters, not the list cells",
       "ex:S sh:not ex:X ; sh:and ( ex:A1 ex:A2 ) ; sh:or ( ex:O ) ; sh:xone ( ex:X1 ) .",
       {"ex:X", "ex:A1", "ex:A2", "ex:O", "ex:X1"}},
      {"qualified value shapes",
       "ex:S sh:qualifiedValueShape ex:Q ; sh:path ex:p ; sh:qualifiedMinCount 1 .",
       {"ex:Q"}},
      {"conditions: members of a list, a single node, nothing for rdf:nil",
       "ex:R1 sh:condition ( ex:C1 ex:C2 ) . ex:R2 sh:condition ex:C3 . ex:R3 sh:condition rdf:nil "
       ".",
       {"ex:C1", "ex:C2", "ex:C3"}},
      {"filter shapes", "ex:E sh:filterShape ex:F ; sh:nodes sh:this .", {"ex:F"}},
      {"parameter nodes are not shapes, but what they point to is",
       "ex:Par1 a sh:Parameter ; sh:path ex:p ; sh:node ex:M1 . "
       "ex:SubParameter rdfs:subClassOf ex:MidParameter . ex:MidParameter rdfs:subClassOf "
       "sh:Parameter . ex:Par2 a ex:SubParameter ; sh:property ex:Q2 . ex:Q2 sh:path ex:q . "
       "ex:Decl sh:parameter ex:Par3 . ex:Par3 sh:path ex:r ; sh:node ex:M3 .",
       {"ex:M1", "ex:Q2", "ex:M3"}},
      {"a parameter node that another rule makes a shape",
       "ex:Par a sh:Parameter, sh:NodeShape ; sh:node ex:M .",
       {"ex:Par", "ex:M"}},
      {"constraint parameters alone make no shape",
       "ex:U sh:datatype xsd:string ; sh:minLength 2 ; sh:class ex:C .",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case compiles in advanced mode, which sh:rule requires.
    const CompiledShapes shapes = compiled_ok(c.graph, {.advanced = true});
    const std::vector<std::string> nodes = shape_nodes(shapes);
    // The comparison is by set, so index order does not matter here.
    EXPECT_EQ(std::set<std::string>(nodes.begin(), nodes.end()), c.shapes);
  }
}

// Index order is the byte order of the N-Triples texts: a closing angle bracket sorts after a
// slash, capitals before small letters, blank nodes after every IRI.
TEST(Compile, IndexOrderIsTheByteOrderOfNodeTexts) {
  const CompiledShapes shapes = compiled_ok(R"(
    _:b1 a sh:NodeShape .
    ex:a a sh:NodeShape ; sh:property _:a2 , ex:a\/b .
    _:a2 sh:path ex:p .
    ex:a\/b sh:path ex:p .
    ex:B a sh:NodeShape .
  )");
  EXPECT_EQ(shape_nodes(shapes),
            (std::vector<std::string>{"ex:B", "ex:a/b", "ex:a", "_:a2", "_:b1"}));
  // Properties refer to the shapes by their indices, in the reader's order.
  const std::vector<std::size_t> properties = shape(shapes, "ex:a").properties;
  // ex:a/b has index 1 and _:a2 has index 3, so the set is {1, 3} whatever order the properties
  // were listed in.
  EXPECT_EQ(std::set<std::size_t>(properties.begin(), properties.end()),
            (std::set<std::size_t>{1, 3}));
  // Without sh:order the walk follows the index.
  EXPECT_EQ(walk(shapes), shape_nodes(shapes));
}

TEST(Compile, WalkOrderBySortOrderWithTiesInIndexOrder) {
  const CompiledShapes shapes = compiled_ok(R"(
    ex:A a sh:NodeShape ; sh:order 2 .
    ex:B a sh:NodeShape .
    ex:C a sh:NodeShape ; sh:order -1 .
    ex:D a sh:NodeShape ; sh:order 1.0 .
    ex:E a sh:NodeShape ; sh:order 1e0 .
    ex:F a sh:NodeShape ; sh:order -0.5 .
    _:g a sh:NodeShape ; sh:order 1 .
  )");
  // Orders of different numeric types compare by value. ex:B, which has no order, lands between
  // -0.5 and 1. The three shapes at 1 keep index order: ex:D, ex:E, then the blank node.
  EXPECT_EQ(walk(shapes),
            (std::vector<std::string>{"ex:C", "ex:F", "ex:B", "ex:D", "ex:E", "_:g", "ex:A"}));
}

// Orders with exponents far beyond any expansion into digits (ex:E's would take 10^17 bytes)
// compare by value, for shapes and for the rules of a shape.
TEST(Compile, HugeOrdersCompareWithoutExpansion) {
  const CompiledShapes shapes = compiled_ok(R"(
    ex:A a sh:NodeShape ; sh:order "1e999999999"^^xsd:double .
    ex:B a sh:NodeShape ; sh:order "-1e999999999"^^xsd:double .
    ex:C a sh:NodeShape ; sh:order "1e999999998"^^xsd:decimal .
    ex:D a sh:NodeShape ; sh:order "10e999999998"^^xsd:float .
    ex:E a sh:NodeShape ; sh:order "1e100000000000000000"^^xsd:double .
    ex:F a sh:NodeShape ; sh:order "1e-999999999"^^xsd:integer .
    ex:G a sh:NodeShape .
    ex:S sh:rule ex:R1 , ex:R2 , ex:R3 , ex:R4 , _:r5 , ex:R6 .
    ex:R1 sh:order "1e999999999"^^xsd:double .
    ex:R2 sh:order "-1e999999999"^^xsd:double .
    ex:R3 sh:order 5 .
    ex:R4 sh:order "10e999999998"^^xsd:double .
    _:r5 sh:order "1e999999999"^^xsd:double .
    ex:R6 sh:order "1e-100000000000000000"^^xsd:decimal .
    ex:R1 a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this .
    ex:R2 a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this .
    ex:R3 a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this .
    ex:R4 a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this .
    _:r5 a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this .
    ex:R6 a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this .
  )",
                                            {.advanced = true});
  // ex:B with -1e999999999 comes first, then the two unordered shapes in index order, then ex:F
  // and ex:C. ex:A and ex:D have equal values (1e999999999 and 10e999999998), so they keep index
  // order. ex:E comes last.
  EXPECT_EQ(walk(shapes), (std::vector<std::string>{"ex:B", "ex:G", "ex:S", "ex:F", "ex:C", "ex:A",
                                                    "ex:D", "ex:E"}));
  std::vector<std::string> rules;
  for (const compile::Rule& rule : shape(shapes, "ex:S").rules)
    rules.push_back(prefixed(rule.node));
  // Rules sort the same way. ex:R1, ex:R4 and _:r5 carry equal values and keep node order, after
  // ex:R2, ex:R6 and ex:R3.
  EXPECT_EQ(rules, (std::vector<std::string>{"ex:R2", "ex:R6", "ex:R3", "ex:R1", "ex:R4", "_:r5"}));
}

TEST(Compile, ShapeFields) {
  const CompiledShapes shapes = compiled_ok(R"(
    ex:N a sh:NodeShape ; sh:targetNode ex:x ; sh:property ex:P ; sh:message "m1", "m2"@en ;
      sh:deactivated true .
    ex:P sh:path [ sh:inversePath ex:p ] ; sh:name "ignored" ; sh:severity sh:Warning ;
      sh:minCount 1 .
    ex:Q a sh:PropertyShape ; sh:path ex:q ; sh:severity ex:Custom ; sh:closed false ;
      sh:class ex:C .
  )");
  const Shape& node = shape(shapes, "ex:N");
  // A node shape has no path, neither parsed nor as a term.
  EXPECT_FALSE(node.path);
  EXPECT_FALSE(node.path_term);
  // With no sh:severity, the shape gets sh:Violation.
  EXPECT_EQ(node.severity, "http://www.w3.org/ns/shacl#Violation");
  EXPECT_EQ(std::set<rdf::Term>(node.messages.begin(), node.messages.end()),
            (std::set<rdf::Term>{fixtures::literal("m1"), fixtures::tagged("m2", "en")}));
  EXPECT_TRUE(node.deactivated);
  // The one sh:targetNode gives one target.
  ASSERT_EQ(node.targets.size(), 1u);

  const Shape& property = shape(shapes, "ex:P");
  EXPECT_TRUE(property.path);
  ASSERT_TRUE(property.path_term);
  // The path term is the blank node that holds sh:inversePath, not the inner predicate.
  EXPECT_TRUE(property.path_term->view().is_blank());
  EXPECT_EQ(property.severity, "http://www.w3.org/ns/shacl#Warning");
  // Only sh:minCount lowers to a constraint; sh:name adds none.
  EXPECT_EQ(property.constraints.size(), 1u);
  EXPECT_FALSE(property.deactivated);

  // sh:closed false lowers to nothing, so only sh:class is left.
  const Shape& custom = shape(shapes, "ex:Q");
  // A severity outside the SHACL namespace is kept as given.
  EXPECT_EQ(custom.severity, "http://example.org/Custom");
  EXPECT_EQ(custom.constraints.size(), 1u);
  EXPECT_EQ(*custom.path_term, term("ex:q"));

  // The graph has no sh:SPARQLFunction, so no functions are kept.
  EXPECT_TRUE(shapes.functions().empty());
}

// With numeric_booleans off, the boolean flags written "1" read as false, and only those: the
// working copy changes, the shapes graph kept for reports does not.
TEST(Compile, NumericBooleanRewrite) {
  struct Case {
    const char* graph;
    bool numeric_booleans;
    std::optional<bool> deactivated;  // none: compilation fails with the message
    std::size_t constraints = 0;
    std::string message = {};
  };
  // With numeric_booleans on, "1" reads as true. With it off, "1" is rewritten to false, while
  // padded or leading-zero forms are refused. A flag that reads false lowers to no constraint, so
  // sh:closed and sh:uniqueLang count 0 when the option is off. For sh:optional, true leaves the
  // component with no required parameter, which fails. False makes ex:p required, and ex:S's ex:p
  // 1 then brings one constraint.
  const Case cases[] = {
      {"ex:S a sh:NodeShape ; sh:deactivated \"1\"^^xsd:boolean .", true, true},
      {"ex:S a sh:NodeShape ; sh:deactivated \"1\"^^xsd:boolean .", false, false},
      {"ex:S a sh:NodeShape ; sh:deactivated \"true\"^^xsd:boolean .", false, true},
      {"ex:S a sh:NodeShape ; sh:deactivated \"0\"^^xsd:boolean .", false, false},
      {"ex:S a sh:NodeShape ; sh:deactivated \" 1\"^^xsd:boolean .", false, std::nullopt, 0,
       "Invalid sh:deactivated boolean on <http://example.org/S>"},
      {"ex:S a sh:NodeShape ; sh:deactivated \"01\"^^xsd:boolean .", false, std::nullopt, 0,
       "Invalid sh:deactivated boolean on <http://example.org/S>"},
      // The rewritten value joins the false one already there.
      {"ex:S a sh:NodeShape ; sh:deactivated false, \"1\"^^xsd:boolean .", false, false},
      {"ex:S a sh:NodeShape ; sh:deactivated false, \"1\"^^xsd:boolean .", true, std::nullopt, 0,
       "<http://example.org/S> has multiple sh:deactivated values"},
      {"ex:S a sh:NodeShape ; sh:closed \"1\"^^xsd:boolean .", true, false, 1},
      {"ex:S a sh:NodeShape ; sh:closed \"1\"^^xsd:boolean .", false, false, 0},
      {"ex:S a sh:PropertyShape ; sh:path ex:p ; sh:uniqueLang \"1\"^^xsd:boolean .", true, false,
       1},
      {"ex:S a sh:PropertyShape ; sh:path ex:p ; sh:uniqueLang \"1\"^^xsd:boolean .", false, false,
       0},
      // sh:optional is rewritten before the components are discovered.
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path ex:p ; "
       "sh:optional \"1\"^^xsd:boolean ] ; sh:validator ex:V . "
       "ex:V a sh:SPARQLAskValidator ; sh:ask \"ASK {}\" . ex:S a sh:NodeShape ; ex:p 1 .",
       true, std::nullopt, 0, "Constraint component needs a required parameter"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path ex:p ; "
       "sh:optional \"1\"^^xsd:boolean ] ; sh:validator ex:V . "
       "ex:V a sh:SPARQLAskValidator ; sh:ask \"ASK {}\" . ex:S a sh:NodeShape ; ex:p 1 .",
       false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.graph) + (c.numeric_booleans ? " (numeric)" : ""));
    const rdf::Dataset graph = fixtures::trig(c.graph);
    // Basic mode throughout, with numeric_booleans taken from the case.
    auto result = CompiledShapes::compile_with_namespaces(graph, false, c.numeric_booleans, {});
    if (!c.deactivated) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind(), Error::Kind::Invalid);
      EXPECT_EQ(result.error().message(), c.message);
      continue;
    }
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(shape(*result, "ex:S").deactivated, *c.deactivated);
    EXPECT_EQ(shape(*result, "ex:S").constraints.size(), c.constraints);
    // The graph kept for reports must equal the input, even when the rewrite changed the working
    // copy.
    EXPECT_TRUE(fixtures::same_quads(result->shapes_graph(), graph));
  }
}

// Statements about the shapes, the rules, targets and SPARQL constraints of shapes, and the
// declarations of custom components are checked; other nodes are not.
TEST(Compile, KnownNodesReachTheVocabularyCheck) {
  struct Case {
    std::string graph;
    std::optional<std::string> refused;
  };
  const std::string component =
      "ex:C a sh:ConstraintComponent ; sh:parameter ex:Par ; sh:validator ex:V . "
      "ex:Par sh:path ex:p . ex:V a sh:SPARQLAskValidator ; sh:ask \"ASK {}\" . ";
  // Unknown sh: terms are refused as Unsupported on each kind of known node: a shape, a blank
  // shape reached through sh:not, a SPARQL constraint, a rule, a target, and a component with its
  // parameter and validator. A target typed sh:Target is refused by the type name alone.
  const std::vector<Case> cases = {
      {"ex:S a sh:NodeShape ; sh:foo 1 .", "sh:foo on <http://example.org/S>"},
      {"ex:X sh:not _:s . _:s sh:foo 1 .", "sh:foo on _:s"},
      {"ex:S a sh:NodeShape ; sh:sparql ex:Q . ex:Q sh:select \"SELECT $this {}\" ; sh:foo 1 .",
       "sh:foo on <http://example.org/Q>"},
      {"ex:S sh:rule ex:R . ex:R a sh:TripleRule ; sh:foo 1 .", "sh:foo on <http://example.org/R>"},
      {"ex:S sh:target ex:T . ex:T sh:foo 1 .", "sh:foo on <http://example.org/T>"},
      {"ex:S sh:target ex:T . ex:T a sh:Target .", "sh:Target"},
      {component + "ex:C sh:foo 1 .", "sh:foo on <http://example.org/C>"},
      {component + "ex:Par sh:foo 1 .", "sh:foo on <http://example.org/Par>"},
      {component + "ex:V sh:foo 1 .", "sh:foo on <http://example.org/V>"},
      // A path node, a prefix declaration and a parameter of a target type are not known nodes.
      {"ex:S a sh:PropertyShape ; sh:path [ sh:inversePath ex:p ] ; sh:prefixes ex:D . "
       "ex:D sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\"^^xsd:anyURI ] .",
       std::nullopt},
      {"ex:S sh:target ex:T . ex:T a ex:TT . ex:TT a sh:SPARQLTargetType ; sh:parameter ex:TP ; "
       "sh:select \"SELECT ?this {}\" . ex:TP sh:path ex:p ; sh:optional true ; sh:foo 1 .",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph);
    // Advanced mode, which sh:rule needs, as the basic-mode check below shows.
    auto result = compiled(c.graph, {.advanced = true});
    if (!c.refused) {
      EXPECT_TRUE(result) << result.error().display();
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), Error::Kind::Unsupported);
    EXPECT_EQ(result.error().message(), *c.refused);
  }
  auto basic = compiled("ex:S sh:rule ex:R . ex:R a sh:TripleRule .");
  ASSERT_FALSE(basic);
  // display() puts the kind's text before the message.
  EXPECT_EQ(basic.error().display(), "Unsupported feature: sh:rule requires advanced=True");
}

// The first error wins, and errors surface in the order of the compilation's steps.
TEST(Compile, ErrorsComeInStepOrder) {
  struct Case {
    const char* why;
    std::string graph;
    bool advanced;
    Error::Kind kind;
    std::string message;
  };
  const std::string bad_path = "ex:X sh:path \"lit\" . ";
  const std::string bad_component = "ex:C a sh:ConstraintComponent . ";
  const std::string bad_function = "ex:F a sh:SPARQLFunction . ";
  const std::string bad_list = "ex:L sh:and ex:NotAList . ";
  const std::string refused = "ex:S a sh:NodeShape ; sh:foo 1 . ";
  const std::string unreadable = "ex:S a sh:NodeShape ; sh:minCount 1 . ";
  const std::string path_message = "Invalid SHACL path \"lit\"";
  const std::string component_message = "Constraint component needs a required parameter";
  const std::string function_message =
      "Function <http://example.org/F> requires exactly one sh:select or sh:ask";
  const std::string list_message = "Malformed RDF list at <http://example.org/NotAList>";
  // Each case pairs a fault of one step with a fault of a later step, so the earlier step's
  // message must win. The steps are: named graphs, paths of any node, components, functions, the
  // shape set, the vocabulary check, shape building, and finally the sh:property check. Functions
  // are compiled only in advanced mode; in basic mode the bad function is passed over and the list
  // error wins.
  const Case cases[] = {
      {"named graphs first", bad_path + "ex:g { ex:a ex:b ex:c }", false, Error::Kind::Unsupported,
       "named shapes graphs"},
      {"paths of any node", bad_path + bad_component, false, Error::Kind::Invalid, path_message},
      {"then components", bad_component + bad_function, true, Error::Kind::Invalid,
       component_message},
      {"then functions", bad_function + bad_list, true, Error::Kind::Invalid, function_message},
      {"functions only when advanced", bad_function + bad_list, false, Error::Kind::Invalid,
       list_message},
      {"then the shape set", bad_list + refused, false, Error::Kind::Invalid, list_message},
      {"then the vocabulary", refused + "ex:S sh:minCount 1 .", false, Error::Kind::Unsupported,
       "sh:foo on <http://example.org/S>"},
      {"then the shapes", unreadable + "ex:T a sh:NodeShape ; sh:property ex:S .", false,
       Error::Kind::Invalid, "sh:minCount requires a property shape"},
      // The property check waits until every shape is built, so a later shape's error wins.
      {"the property check last",
       "ex:A a sh:NodeShape ; sh:property ex:N . ex:N a sh:NodeShape . ex:Z a sh:NodeShape ; "
       "sh:order \"x\" .",
       false, Error::Kind::Invalid, "sh:order must be numeric on <http://example.org/Z>"},
      {"the property check",
       "ex:A a sh:NodeShape ; sh:property ex:N , _:n . ex:N a sh:NodeShape . _:n sh:path ex:p .",
       false, Error::Kind::Invalid, "sh:property points to <http://example.org/N> without sh:path"},
      // Shape by shape: an earlier shape's lowering error before a later shape's reading error.
      {"shapes in index order",
       "ex:A a sh:NodeShape ; sh:order \"x\" . ex:B a sh:NodeShape ; sh:minCount 1 .", false,
       Error::Kind::Invalid, "sh:order must be numeric on <http://example.org/A>"},
      {"shapes in index order, reading included",
       "ex:A a sh:NodeShape ; sh:minCount 1 . ex:B a sh:NodeShape ; sh:order \"x\" .", false,
       Error::Kind::Invalid, "sh:minCount requires a property shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto result = compiled(c.graph, {.advanced = c.advanced});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(result.error().message(), c.message);
  }
}

// Within one shape: targets, constraints, rules, then the shape's order. Each case drops the
// fault that the one before reported.
TEST(Compile, ErrorsWithinAShapeComeInLoweringOrder) {
  // Faults are listed in lowering order. Run k keeps faults k onward, so each run reports the
  // earliest fault still present.
  const std::pair<const char*, const char*> faults[] = {
      {"sh:target [ a sh:SPARQLTarget ; sh:select \"SELECT ?x { ?x ?p ?o }\" ]",
       "SPARQL target must project ?this"},
      {"sh:minLength \"abc\"", "Invalid integer parameter sh:minLength: \"abc\""},
      {"sh:rule ex:R", "sh:order must be numeric on <http://example.org/R>"},
      {"sh:order \"x\"", "sh:order must be numeric on <http://example.org/S>"},
  };
  // ex:R's non-numeric order is reached through sh:rule ex:R. It stays reachable until that link
  // is dropped at first = 3, which leaves only sh:order "x" on ex:S.
  const std::string rule =
      "ex:R a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object sh:this ; "
      "sh:order ex:notANumber .\n";
  // With first = 0 all four faults are joined and the target message is expected.
  for (std::size_t first = 0; first < std::size(faults); ++first) {
    std::string graph = rule + "ex:S a sh:NodeShape";
    for (std::size_t i = first; i < std::size(faults); ++i) {
      graph += std::string(" ; ") + faults[i].first;
    }
    graph += " .";
    SCOPED_TRACE(graph);
    auto result = compiled(graph, {.advanced = true});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(result.error().message(), faults[first].second);
  }
}

// A malformed path fails the compilation even where nothing reads it as a shape.
TEST(Compile, EveryPathIsParsed) {
  // ex:Par is a parameter, not a shape. Its path, which has an extra triple on the blank path
  // node, still fails the compilation.
  auto result = compiled("ex:Par a sh:Parameter ; sh:path [ sh:inversePath ex:p ; ex:x 1 ] .");
  ASSERT_FALSE(result);
  // The blank node's label in the message is not fixed, so only the start and end of the message
  // are checked.
  EXPECT_TRUE(result.error().message().starts_with("Path _:"));
  EXPECT_TRUE(result.error().message().ends_with(" must have exactly one path form"));
}

TEST(Compile, FunctionsAndNamespacesAreKept) {
  const CompiledShapes::Namespaces namespaces{{"ex", "http://example.org/"}};
  // Advanced mode, in which functions are compiled, as the step-order test shows.
  auto result = CompiledShapes::compile_with_namespaces(
      fixtures::trig("ex:f a sh:SPARQLFunction ; sh:select \"SELECT ?r { BIND(1 AS ?r) }\" ."),
      true, true, namespaces);
  ASSERT_TRUE(result) << result.error().display();
  EXPECT_FALSE(result->functions().empty());
  // The caller namespaces are returned as given.
  EXPECT_EQ(result->namespaces(), namespaces);
}

}  // namespace
}  // namespace engine
