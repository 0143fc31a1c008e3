/*
 * Tests for read_shape, which turns one shape node into a StructuralShape holding either a
 * model::NodeShape or a model::PropertyShape. The read() helper first builds what compilation
 * supplies: the functions, the discovered constraint components and a PathCache of parsed sh:path
 * objects. It then reads one shape, and Options can turn advanced features off, leave the path
 * cache empty or pick another shape node. as<> unwraps the result into the expected kind. The
 * tests fix the order in which targets and components are collected, how severities and expression
 * messages are read, and which error wins when a shape has several faults.
 */
#include "engine/structural/shape_reader.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/functions.hpp"
#include "engine/graph/lookups.hpp"
#include "graph_fixtures.hpp"

namespace engine::structural {
namespace {

namespace model = shacl_structural_model;
using fixtures::literal;
using fixtures::term;
using fixtures::trig;
using model::Component;
using model::Target;

// Every sh:path object of the graph parsed, as compilation does before reading shapes.
PathCache paths_of(const rdf::Dataset& shapes) {
  PathCache paths;
  const std::string sh_path = graph::iri(rdf::vocab::kSh, "path");
  // Every object of every sh:path subject is parsed with a fresh PathChain. Objects that fail to
  // parse are left out of the cache, so read_shape later reports them as unresolved paths.
  for (const rdf::Term& subject : graph::subjects(shapes, sh_path)) {
    for (const rdf::Term& object : graph::objects(shapes, subject, sh_path)) {
      PathChain chain;
      if (auto parsed = Path::parse(shapes, object, chain)) paths.emplace(object, *parsed);
    }
  }
  return paths;
}

// Defaults give the full reading of ex:S; tests override single fields with designated
// initializers, as in {.advanced = false}.
struct Options {
  bool advanced = true;
  bool cache_paths = true;
  const char* shape = "ex:S";
};

// Reads one shape of the graph with the functions, components and paths compiled from it.
Result<StructuralShape> read(std::string_view turtle, Options options = {}) {
  const rdf::Dataset shapes = trig(turtle);
  // Failures while compiling functions or components are recorded but do not stop the read. Empty
  // defaults are used instead, so the shape error itself can still be checked.
  auto functions = Functions::compile(shapes, {});
  EXPECT_TRUE(functions) << functions.error().display();
  auto components = components::Component::discover(shapes);
  EXPECT_TRUE(components) << components.error().display();
  const PathCache paths = options.cache_paths ? paths_of(shapes) : PathCache{};
  return read_shape(shapes, term(options.shape), paths, options.advanced,
                    functions ? *functions : Functions(),
                    components ? *components : std::vector<components::Component>{});
}

// The shape read, of the expected kind; a failed read or the other kind fails the test.
template <typename Shape>
Shape as(Result<StructuralShape> read) {
  // Throws instead of using ASSERT, which needs a void function; gtest reports the uncaught
  // exception as a failure. std::get likewise throws when the shape is of the other kind.
  if (!read) throw std::runtime_error("read failed: " + read.error().display());
  return std::get<Shape>(std::move(*read));
}

model::Iri ex_iri(std::string_view local) {
  // The parse result is dereferenced, which holds for the ex: locals used in this file.
  return *model::Iri::parse(std::string(fixtures::kEx) + std::string(local));
}

TEST(ShapeReader, NodeShapeReadsEveryPartInOrder) {
  // The shape has targets of every built-in kind, a custom target through ex:TT, and rdfs:Class
  // and owl:Class types. ex:first has the parameter path of component ex:Comp, which is expected
  // to yield an applied custom component. Alongside ex:TT, ex:CustomT is typed with ex:Unrelated,
  // an rdfs:Class that is not a target type.
  auto read_node = read(R"(
    ex:S a sh:NodeShape, rdfs:Class, owl:Class ;
      sh:targetObjectsOf ex:o ; sh:targetSubjectsOf ex:s ; sh:targetClass ex:C ;
      sh:target ex:CustomT ; sh:targetNode "n" ;
      ex:first ex:a ;
      sh:sparql ex:Sparql ; sh:expression ex:constant ; sh:class ex:K ;
      sh:property ex:P ; sh:rule ex:Rule ; sh:message "m"@en ;
      sh:severity sh:Warning ; sh:order 3 ; sh:deactivated true .
    ex:TT a sh:SPARQLTargetType ; sh:select "SELECT ?this {}" ;
      sh:parameter [ sh:path ex:size ], [ sh:path ex:missing ] .
    ex:CustomT a ex:Unrelated, ex:TT ; ex:size 3, 4 .
    ex:Unrelated a rdfs:Class .
    ex:Comp a sh:ConstraintComponent ; sh:parameter [ sh:path ex:first ] .
    ex:Sparql sh:select "SELECT $this {}" .
    ex:constant sh:message ex:notALiteral .
    ex:Rule a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object ex:o .
  )");
  const auto& shape = as<model::NodeShape>(read_node);
  EXPECT_EQ(shape.id, term("ex:S"));

  // Six targets come back in a fixed order: node, class, subjectsOf, objectsOf, custom, implicit
  // class. The Turtle lists them in a different order. The two class types yield only one implicit
  // class target.
  ASSERT_EQ(shape.targets.size(), 6u);
  EXPECT_EQ(shape.targets[0], (Target{Target::Node{literal("n")}}));
  EXPECT_EQ(shape.targets[1], (Target{Target::Class{ex_iri("C")}}));
  EXPECT_EQ(shape.targets[2], (Target{Target::SubjectsOf{ex_iri("s")}}));
  EXPECT_EQ(shape.targets[3], (Target{Target::ObjectsOf{ex_iri("o")}}));
  const auto* custom = std::get_if<Target::Custom>(&shape.targets[4].value);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->target.node, term("ex:CustomT"));
  // ex:CustomT's other type ex:Unrelated is passed over, and ex:TT is taken as its target type.
  EXPECT_EQ(custom->target.target_type, term("ex:TT"));
  // A declared parameter the target does not carry is kept, without values.
  std::vector<std::pair<std::string, std::size_t>> values;
  for (const model::ParameterValues& entry : custom->target.values) {
    // Each declared parameter is paired with its value count: ex:size has the two values 3 and 4,
    // and ex:missing has none. Sorted because the order of the parameters is not fixed.
    values.emplace_back(entry.path.str(), entry.values.size());
  }
  std::ranges::sort(values);
  EXPECT_EQ(values, (std::vector<std::pair<std::string, std::size_t>>{
                        {"http://example.org/missing", 0}, {"http://example.org/size", 2}}));
  EXPECT_EQ(shape.targets[5], (Target{Target::ImplicitClass{term("ex:S")}}));

  // Core parameters, then expressions, SPARQL constraints and applied components.
  ASSERT_EQ(shape.components.size(), 4u);
  EXPECT_EQ(shape.components[0], (Component{Component::Class{ex_iri("K")}}));
  const auto* expression = std::get_if<Component::Expression>(&shape.components[1].value);
  ASSERT_NE(expression, nullptr);
  EXPECT_EQ(expression->constraint->expression.node, term("ex:constant"));
  // The expression's sh:message may be an IRI (ex:notALiteral), unlike a shape's own sh:message,
  // which the Errors cases require to be a literal.
  EXPECT_EQ(expression->constraint->messages, std::vector{term("ex:notALiteral")});
  const auto* sparql = std::get_if<Component::Sparql>(&shape.components[2].value);
  ASSERT_NE(sparql, nullptr);
  EXPECT_EQ(sparql->constraint->node, term("ex:Sparql"));
  const auto* applied = std::get_if<Component::Custom>(&shape.components[3].value);
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->constraint.component, ex_iri("Comp"));

  // Property shapes are kept as their nodes, not read here.
  EXPECT_EQ(shape.properties, std::vector{term("ex:P")});
  ASSERT_EQ(shape.rules.size(), 1u);
  EXPECT_EQ(shape.rules[0].node, term("ex:Rule"));
  EXPECT_EQ(shape.messages, std::vector{fixtures::tagged("m", "en")});
  EXPECT_EQ(shape.severity, model::Severity{model::Severity::Warning{}});
  EXPECT_EQ(shape.order, fixtures::typed("3", "xsd:integer"));
  EXPECT_TRUE(shape.deactivated);
}

TEST(ShapeReader, PropertyShapeTakesItsPathFromTheCache) {
  // No shape type is given: sh:path alone makes this a property shape, whose blank path node is
  // looked up in the cache.
  auto read_property = read(R"(
    ex:S sh:path [ sh:inversePath ex:p ] ; a rdfs:Class ;
      sh:name "n" ; sh:description "d" ; sh:minCount 1 .
  )");
  const auto& shape = as<model::PropertyShape>(read_property);
  EXPECT_TRUE(std::holds_alternative<model::ShaclPath::Inverse>(shape.path.form));
  ASSERT_TRUE(shape.path_term.has_value());
  // path_term keeps the sh:path object itself, here the blank node, next to its parsed form.
  EXPECT_TRUE(shape.path_term->is_blank());
  EXPECT_EQ(shape.names, std::vector{literal("n")});
  EXPECT_EQ(shape.descriptions, std::vector{literal("d")});
  // rdfs:Class gives a property shape the same implicit class target as a node shape.
  EXPECT_EQ(shape.targets, (std::vector{Target{Target::ImplicitClass{term("ex:S")}}}));
  ASSERT_EQ(shape.components.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Component::MinCount>(shape.components[0].value));
  // With no extras, reserved_term is empty, severity is the default-constructed Severity and
  // deactivated is false.
  EXPECT_EQ(shape.reserved_term, std::nullopt);
  EXPECT_EQ(shape.severity, model::Severity{});
  EXPECT_FALSE(shape.deactivated);
}

TEST(ShapeReader, ThePathAloneDecidesTheKind) {
  // Without an rdf:type, having sh:path gives a property shape and lacking it gives a node shape,
  // for IRI and blank shape nodes alike.
  EXPECT_EQ(as<model::PropertyShape>(read("ex:S sh:path ex:p .")).path_term, term("ex:p"));
  EXPECT_EQ(as<model::NodeShape>(read("ex:S sh:targetNode ex:n .")).id, term("ex:S"));
  EXPECT_EQ(as<model::NodeShape>(read("_:s sh:targetNode ex:n .", {.shape = "_:s"})).id,
            term("_:s"));
}

TEST(ShapeReader, SparqlTargetWinsOverATargetType) {
  // ex:T is both an sh:SPARQLTarget and an instance of the target type ex:TT. Exactly one target
  // is expected, the SPARQL one, with ex:T's own select text and prefixes.
  const auto& shape = as<model::NodeShape>(read(R"(
    ex:S sh:target ex:T .
    ex:T a ex:TT, sh:SPARQLTarget ; sh:select "SELECT ?this {}" ; sh:prefixes ex:P .
    ex:TT a sh:SPARQLTargetType ; sh:select "SELECT ?this {}" .
  )"));
  ASSERT_EQ(shape.targets.size(), 1u);
  const auto* sparql = std::get_if<Target::Sparql>(&shape.targets[0].value);
  ASSERT_NE(sparql, nullptr);
  EXPECT_EQ(sparql->target->node, term("ex:T"));
  EXPECT_EQ(sparql->target->select.text, literal("SELECT ?this {}"));
  EXPECT_EQ(sparql->target->select.prefixes, std::vector{term("ex:P")});
  EXPECT_EQ(sparql->target->ask, std::nullopt);
}

TEST(ShapeReader, Severities) {
  using model::Severity;
  // Only the exact IRIs sh:Violation, sh:Warning and sh:Info are known. sh:violation differs in
  // case, so it becomes a Custom severity with its full IRI, just like ex:Sev.
  const std::pair<const char*, Severity> cases[] = {
      {"sh:Violation", Severity{Severity::Violation{}}},
      {"sh:Warning", Severity{Severity::Warning{}}},
      {"sh:Info", Severity{Severity::Info{}}},
      {"ex:Sev", Severity{Severity::Custom{ex_iri("Sev")}}},
      {"sh:violation",
       Severity{Severity::Custom{*model::Iri::parse("http://www.w3.org/ns/shacl#violation")}}},
  };
  for (const auto& [severity, expected] : cases) {
    auto shape_read = read("ex:S sh:severity " + std::string(severity) + " .");
    EXPECT_EQ(as<model::NodeShape>(shape_read).severity, expected) << severity;
  }
}

TEST(ShapeReader, EveryExpressionBecomesAComponentWithItsOwnMessages) {
  // ex:e2 has two messages, one of them language-tagged, and each expression keeps only its own
  // messages.
  auto shape_read = read(R"(
    ex:S sh:expression ex:e1, ex:e2 .
    ex:e1 sh:message "one" .
    ex:e2 sh:message "two", "deux"@fr .
  )");
  std::vector<std::pair<rdf::Term, std::size_t>> messages;
  // std::get throws if any component is not an Expression, which fails the test.
  for (const Component& component : as<model::NodeShape>(shape_read).components) {
    const auto& expression = std::get<Component::Expression>(component.value).constraint;
    messages.emplace_back(expression->expression.node, expression->messages.size());
  }
  // Sorted because the order of the two sh:expression values is not fixed.
  std::ranges::sort(messages);
  EXPECT_EQ(messages, (std::vector<std::pair<rdf::Term, std::size_t>>{{term("ex:e1"), 1},
                                                                      {term("ex:e2"), 2}}));
}

TEST(ShapeReader, Errors) {
  struct Case {
    const char* shapes;  // Turtle about ex:S
    Error::Kind kind;
    const char* message;
    Options options = {};
  };
  const auto invalid = Error::Kind::Invalid;
  const auto unsupported = Error::Kind::Unsupported;
  // Paired faults fix which error comes first: the sh:targetClass error before the sh:message one,
  // sh:message before sh:severity, sh:severity before sh:order, and sh:order before
  // sh:deactivated. Multiple sh:path values win over the shape kind. sh:minCount needs a property
  // shape. sh:expression needs advanced mode and is otherwise Unsupported. A literal shape node is
  // refused before anything else is read. A plain "true" and an xsd:boolean "yes" give different
  // sh:deactivated messages.
  const Case cases[] = {
      {"ex:S sh:path ex:p, ex:q .", invalid, "<http://example.org/S> has multiple sh:path values"},
      {"ex:S a sh:NodeShape, sh:PropertyShape ; sh:path ex:p .", invalid,
       "NodeShape <http://example.org/S> cannot have sh:path"},
      {"ex:S a sh:NodeShape, sh:PropertyShape .", invalid,
       "PropertyShape <http://example.org/S> requires sh:path"},
      {"ex:S sh:targetClass \"C\" ; sh:message ex:m .", invalid, "sh:targetClass requires an IRI"},
      {"ex:S sh:targetSubjectsOf _:b .", invalid, "sh:targetSubjectsOf requires an IRI"},
      {"ex:S sh:targetObjectsOf \"o\" .", invalid, "sh:targetObjectsOf requires an IRI"},
      {"ex:S sh:target ex:T .", unsupported, "target type on <http://example.org/T>"},
      {"ex:S sh:target ex:T . ex:T a ex:NotATargetType . ex:NotATargetType a rdfs:Class .",
       unsupported, "target type on <http://example.org/T>"},
      {"ex:S sh:target ex:T . ex:T a sh:SPARQLTarget .", invalid,
       "Missing sh:select on <http://example.org/T>"},
      {"ex:S sh:target ex:T . ex:T a ex:TT . "
       "ex:TT a sh:SPARQLTargetType ; sh:parameter [ sh:name \"no path\" ] .",
       invalid, "SHACL parameter requires sh:path"},
      {"ex:S sh:minCount 1 .", invalid, "sh:minCount requires a property shape"},
      {"ex:S sh:expression _:e . _:e rdfs:comment \"c\" .", invalid,
       "Node expression _:e requires exactly one known function or expression operator"},
      {"ex:S sh:expression sh:this .",
       unsupported,
       "sh:expression requires advanced=True",
       {.advanced = false}},
      {"ex:S sh:sparql _:q . _:q sh:message \"m\" .", invalid, "Missing sh:select on _:q"},
      {"ex:S sh:rule ex:R . ex:R sh:construct \"c\" .", unsupported,
       "rule type on <http://example.org/R>"},
      {"ex:S sh:message ex:m ; sh:severity \"s\" .", invalid,
       "sh:message must be a literal on <http://example.org/S>"},
      {"ex:S sh:severity \"Warning\" ; sh:order 1, 2 .", invalid, "sh:severity requires an IRI"},
      {"ex:S sh:severity sh:Warning, sh:Info .", invalid,
       "<http://example.org/S> has multiple sh:severity values"},
      {"ex:S sh:order 1, 2 ; sh:deactivated \"x\" .", invalid,
       "<http://example.org/S> has multiple sh:order values"},
      {"ex:S sh:deactivated \"true\" .", invalid,
       "sh:deactivated must be an xsd:boolean on <http://example.org/S>"},
      {"ex:S sh:deactivated \"yes\"^^xsd:boolean .", invalid,
       "Invalid sh:deactivated boolean on <http://example.org/S>"},
      // A path missing from the cache is reported only once the rest of the shape has read.
      {"ex:S sh:path ex:p .",
       invalid,
       "Unresolved path <http://example.org/p>",
       {.cache_paths = false}},
      {"ex:S sh:path ex:p ; sh:deactivated \"x\" .",
       invalid,
       "sh:deactivated must be an xsd:boolean on <http://example.org/S>",
       {.cache_paths = false}},
      {"ex:S sh:path ex:p .",
       invalid,
       "Expected a shape IRI or blank node, got \"lit\"",
       {.shape = "\"lit\""}},
  };
  for (const Case& c : cases) {
    auto shape_read = read(c.shapes, c.options);
    // Every case must fail with exactly the listed kind and message; the Turtle is printed to tell
    // failing cases apart.
    ASSERT_FALSE(shape_read) << c.shapes;
    EXPECT_EQ(shape_read.error().kind(), c.kind) << c.shapes;
    EXPECT_EQ(shape_read.error().message(), c.message) << c.shapes;
  }
}

}  // namespace
}  // namespace engine::structural
