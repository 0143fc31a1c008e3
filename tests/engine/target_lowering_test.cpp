/*
 * Tests how shape compilation lowers SHACL targets into Target values, including plain SPARQL
 * targets and custom targets of SPARQL target types. compiled() parses the two types in kTypes
 * plus a test's own triples, and targets_of() picks out the targets of ex:S. described() renders
 * each target form as text, and focus_nodes() runs the targets against a small data graph. Refusal
 * tests check exact Invalid messages, and a hand-built custom target checks lower_target's
 * missing-parameter error.
 */
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/compile/target.hpp"
#include "engine/execute/target_questions.hpp"
#include "graph_fixtures.hpp"
#include "query/algebra.hpp"

namespace engine::compile {
namespace {

namespace model = shacl_structural_model;
using fixtures::prefixed;
using fixtures::term;

// Every target kind, and two target types: ex:ByClass with a required and an optional parameter,
// ex:Ordered whose parameters bind by sh:order rather than by name.
constexpr std::string_view kTypes = R"(
  ex:ByClass a sh:SPARQLTargetType ;
    sh:parameter [ sh:path ex:cls ] , [ sh:path ex:extra ; sh:optional true ] ;
    sh:select """SELECT ?this WHERE {
      ?this a $cls . FILTER (!BOUND($extra) || EXISTS { ?this ?any $extra }) }""" .
  ex:Ordered a sh:SPARQLTargetType ;
    sh:parameter [ sh:path ex:b ; sh:order 1 ] , [ sh:path ex:a ; sh:order 2 ] ;
    sh:select "SELECT ?this WHERE { ?this a $a , $b }" .
)";

// The first test needs a focus node for each core kind: ex:a is an ex:C, a subject of ex:p and the
// object of ex:q, and ex:d is an ex:S. For custom targets, ex:b and ex:c are ex:E and only ex:c is
// also ex:D.
const rdf::Dataset& data() {
  static const rdf::Dataset graph = fixtures::trig(R"(
    ex:a a ex:C ; ex:p ex:b .
    ex:b a ex:E .
    ex:c a ex:E , ex:D ; ex:q ex:a .
    ex:d a ex:S .
  )");
  return graph;
}

// Each call puts kTypes before the test's graph, so every test may use ex:ByClass and ex:Ordered.
Result<CompiledShapes> compiled(std::string_view graph) {
  return CompiledShapes::compile_with_namespaces(
      fixtures::trig(std::string(kTypes) + "\n" + std::string(graph)), true, true, {});
}

// The targets of ex:S.
std::vector<Target> targets_of(std::string_view graph) {
  auto shapes = compiled(graph);
  EXPECT_TRUE(shapes) << shapes.error().display();
  if (!shapes) return {};
  for (const Shape& shape : shapes->shapes()) {
    // Returns the first shape whose node is ex:S; a compile failure or a missing ex:S records a
    // test failure and returns an empty list.
    if (shape.node == term("ex:S")) return shape.targets;
  }
  ADD_FAILURE() << "no ex:S";
  return {};
}

// SPARQL forms list their bindings in stored order as ?name=value, so tests see both the binding
// order and the values.
std::string described(const Target& target) {
  return std::visit(
      [](const auto& form) -> std::string {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Target::Node>) {
          return "node " + prefixed(form.term);
        } else if constexpr (std::is_same_v<Form, Target::Class>) {
          return "class " + prefixed(form.class_term);
        } else if constexpr (std::is_same_v<Form, Target::SubjectsOf>) {
          return "subjects of " + prefixed(form.predicate);
        } else if constexpr (std::is_same_v<Form, Target::ObjectsOf>) {
          return "objects of " + prefixed(form.predicate);
        } else {
          std::string text = "sparql";
          for (const auto& [variable, value] : form.bindings) {
            text += " ?" + variable.name + "=" + prefixed(value);
          }
          return text;
        }
      },
      target.form);
}

std::vector<std::string> described(const std::vector<Target>& targets) {
  std::vector<std::string> out;
  for (const Target& target : targets) out.push_back(described(target));
  return out;
}

// Runs the targets with an empty CompiledShapes over data(); a failed run records a test failure
// and yields an empty set.
std::set<std::string> focus_nodes(const std::vector<Target>& targets) {
  MatchAllowance matching;
  auto nodes =
      execute::focus_nodes_with_advanced(CompiledShapes(), targets, data(), true, matching);
  EXPECT_TRUE(nodes) << nodes.error().display();
  std::set<std::string> out;
  if (nodes) {
    for (const rdf::Term& node : *nodes) out.insert(prefixed(node));
  }
  return out;
}

// Collects the variable names in scope in a SPARQL target's pattern; std::get requires the target
// to be a SPARQL form.
std::set<std::string> projected(const Target& target) {
  std::set<std::string> out;
  const auto& query = std::get<Target::Sparql>(target.form).query->query();
  for (const query::Variable& variable : query::in_scope_variables(query.pattern)) {
    out.insert(variable.name);
  }
  return out;
}

// Targets come out as node, class, subjects of, objects of, then a class target for ex:S itself,
// which is declared an rdfs:Class. Every target after the node target must find at least one node
// in data().
TEST(TargetLowering, CoreKindsInTheReadersOrder) {
  const std::vector<Target> targets = targets_of(
      "ex:S a sh:NodeShape, rdfs:Class, owl:Class ; sh:targetNode \"lit\" ; "
      "sh:targetClass ex:C ; sh:targetSubjectsOf ex:p ; sh:targetObjectsOf ex:q .");
  EXPECT_EQ(described(targets),
            (std::vector<std::string>{"node \"lit\"", "class ex:C", "subjects of ex:p",
                                      "objects of ex:q", "class ex:S"}));
  for (std::size_t i = 1; i < targets.size(); ++i) {
    SCOPED_TRACE(described(targets[i]));
    EXPECT_FALSE(focus_nodes({targets[i]}).empty());
  }
}

// A plain sh:SPARQLTarget has no parameters, so nothing is bound. Its ex: prefix comes from
// ex:Decl, and the query selects the ex:E nodes ex:b and ex:c.
TEST(TargetLowering, SparqlTargetsBindNothing) {
  const std::vector<Target> targets = targets_of(
      "ex:S sh:target [ a sh:SPARQLTarget ; sh:prefixes ex:Decl ; "
      "sh:select \"SELECT ?this WHERE { ?this a ex:E }\" ] . "
      "ex:Decl sh:declare [ sh:prefix \"ex\" ; sh:namespace \"http://example.org/\" ] .");
  EXPECT_EQ(described(targets), (std::vector<std::string>{"sparql"}));
  EXPECT_EQ(focus_nodes(targets), (std::set<std::string>{"ex:b", "ex:c"}));
}

// A parameter's value is bound and projected; an optional parameter without one is neither.
TEST(TargetLowering, CustomTargetsBindTheirParameters) {
  struct Case {
    const char* target;
    std::vector<std::string> targets;
    std::set<std::string> projected;
    std::set<std::string> focus_nodes;
  };
  // With ex:extra ex:a, the EXISTS filter keeps only nodes with some triple whose object is ex:a,
  // leaving ex:c. ex:Ordered binds in sh:order order, ?b before ?a, and needs both classes, which
  // again leaves only ex:c.
  const Case cases[] = {
      {"ex:T a ex:ByClass ; ex:cls ex:E .",
       {"sparql ?cls=ex:E"},
       {"this", "cls"},
       {"ex:b", "ex:c"}},
      {"ex:T a ex:ByClass ; ex:cls ex:E ; ex:extra ex:a .",
       {"sparql ?cls=ex:E ?extra=ex:a"},
       {"this", "cls", "extra"},
       {"ex:c"}},
      {"ex:T a ex:Ordered ; ex:a ex:D ; ex:b ex:E .",
       {"sparql ?b=ex:E ?a=ex:D"},
       {"this", "a", "b"},
       {"ex:c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::vector<Target> targets =
        targets_of(std::string("ex:S sh:target ex:T . ") + c.target);
    ASSERT_EQ(described(targets), c.targets);
    EXPECT_EQ(projected(targets.front()), c.projected);
    EXPECT_EQ(focus_nodes(targets), c.focus_nodes);
  }
}

// Each parameter needs exactly one value, and an optional one at most one; this count is checked
// before the query. After that, the query must be a SELECT projecting ?this, sh:select must be
// present, and a parameter path whose name is not a valid variable is refused.
TEST(TargetLowering, CustomTargetRefusals) {
  const std::pair<const char*, const char*> cases[] = {
      {"ex:T a ex:ByClass ; ex:cls ex:E , ex:D .",
       "Target <http://example.org/T> requires one value for <http://example.org/cls>"},
      {"ex:T a ex:ByClass .",
       "Target <http://example.org/T> requires one value for <http://example.org/cls>"},
      {"ex:T a ex:ByClass ; ex:cls ex:E ; ex:extra ex:a , ex:b .",
       "Target <http://example.org/T> requires one value for <http://example.org/extra>"},
      // Parameters are checked before the query text.
      {"ex:T a ex:BadQuery ; ex:cls ex:E , ex:D . ex:BadQuery a sh:SPARQLTargetType ; "
       "sh:parameter [ sh:path ex:cls ] ; sh:select \"ASK { $cls ?p ?o }\" .",
       "Target <http://example.org/T> requires one value for <http://example.org/cls>"},
      {"ex:T a ex:BadQuery ; ex:cls ex:E . ex:BadQuery a sh:SPARQLTargetType ; "
       "sh:parameter [ sh:path ex:cls ] ; sh:select \"ASK { $cls ?p ?o }\" .",
       "SPARQL query must be SELECT"},
      {"ex:T a ex:BadQuery ; ex:cls ex:E . ex:BadQuery a sh:SPARQLTargetType ; "
       "sh:parameter [ sh:path ex:cls ] ; sh:select \"SELECT $cls WHERE { $cls ?p ?o }\" .",
       "SPARQL target must project ?this"},
      {"ex:T a ex:NoQuery ; ex:cls ex:E . ex:NoQuery a sh:SPARQLTargetType ; "
       "sh:parameter [ sh:path ex:cls ] .",
       "Missing sh:select on <http://example.org/NoQuery>"},
      {"ex:T a ex:BadName ; ex:x\\/ ex:E . ex:BadName a sh:SPARQLTargetType ; "
       "sh:parameter [ sh:path ex:x\\/ ] ; sh:select \"SELECT ?this {}\" .",
       "The variable name is invalid"},
  };
  for (const auto& [target, message] : cases) {
    SCOPED_TRACE(target);
    auto shapes = compiled(std::string("ex:S sh:target ex:T . ") + target);
    ASSERT_FALSE(shapes);
    EXPECT_EQ(shapes.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(shapes.error().message(), message);
  }
}

// The reader records every declared parameter, so only a target built elsewhere can lack one.
TEST(TargetLowering, ATargetWithoutAParameterEntryIsRefused) {
  const rdf::Dataset shapes = fixtures::trig(kTypes);
  // The entry names only ex:extra, with no values, so ex:cls, the required parameter of
  // ex:ByClass, has no entry at all.
  model::Target target{model::Target::Custom{model::CustomTarget{
      term("ex:T"),
      term("ex:ByClass"),
      {model::ParameterValues{model::Iri::parse("http://example.org/extra").value(), {}}}}}};
  auto lowered = lower_target(shapes, std::move(target), {});
  ASSERT_FALSE(lowered);
  EXPECT_EQ(lowered.error().kind(), Error::Kind::Invalid);
  EXPECT_EQ(lowered.error().message(), "Missing target parameter <http://example.org/cls>");
}

}  // namespace
}  // namespace engine::compile
