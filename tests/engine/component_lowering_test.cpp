/*
 * Tests how a declared constraint component is lowered, for one application on a shape, into
 * SPARQL constraints. The helpers build a Component with chosen node, property and generic
 * validators, and a CustomConstraint that holds values for each parameter. `lower` takes four
 * inputs: the shapes dataset that holds the validators' queries, that application, an optional
 * path whose presence marks a property shape, and the namespace prefixes. The tests check the
 * cross product of parameter values, the choice of validator, the error kinds and messages, the
 * bound on combinations, deactivation, and, through `evaluate` over kData, that bound values reach
 * the validator's query.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/components/component.hpp"
#include "engine/functions/functions.hpp"
#include "graph_fixtures.hpp"
#include "rdf/ntriples_writer.hpp"

namespace engine::components {
namespace {

namespace model = shacl_structural_model;
using fixtures::blank;
using fixtures::iri;
using fixtures::literal;
using fixtures::term;
using fixtures::trig;
using fixtures::typed;

// Validator resources that lower looks up by term. ex:Off is deactivated. ex:NoQuery lacks
// sh:select. ex:BadDeactivated has a non-boolean sh:deactivated. ex:Minus uses MINUS. These three
// drive the error cases, while ex:Below and ex:AtLeast take $min.
const rdf::Dataset kShapes = trig(R"(
  ex:Any sh:select "SELECT $this {}" ; sh:message "any" .
  ex:Below sh:select "SELECT $this ?value { $this $PATH ?value FILTER(?value < $min) }" ;
      sh:message "{?value} is below {$min}" .
  ex:AtLeast sh:ask "ASK { FILTER($value >= $min) }" .
  ex:Off sh:select "SELECT $this {}" ; sh:deactivated true .
  ex:NoQuery sh:message "m" .
  ex:BadDeactivated sh:select "SELECT $this {}" ; sh:deactivated "maybe" .
  ex:Minus sh:select "SELECT $this { MINUS { $this ex:p 1 } }" .
)");
// The focus ex:a has three integer values. With min 3, ex:Below selects 1 and 2 and passes 3.
const rdf::Dataset kData = trig("ex:a ex:p 1, 2, 3 .");
// Prefixes handed to lower alongside the validators' query text.
const std::vector<std::pair<std::string, std::string>> kNamespaces{{"ex", "http://example.org/"}};
// Passed as the path to mark a property shape. Passing nullptr marks a node shape instead.
const Path kPathP(Path::Predicate{iri("ex:p")});

// Dereferences the parse result unchecked, so local must yield a valid IRI under the fixture
// namespace.
model::Iri ex_iri(std::string_view local) {
  return *model::Iri::parse(std::string(fixtures::kEx) + std::string(local));
}

// The parameter's IRI is ex:<name> and its variable text is name. The application helper keys
// values by the same ex:<name> IRI, which is how a value list meets its parameter.
Parameter parameter(std::string_view name, bool optional = false) {
  return {{blank(name), ex_iri(name), std::nullopt, {}, {}, {}, optional}, std::string(name)};
}

// Each non-null member names a validator term for the matching slot. Null leaves that slot empty.
struct Validators {
  const char* node = nullptr;
  const char* property = nullptr;
  const char* generic = nullptr;
};

// set fills the optional slot and also appends to c.validators. The list therefore follows the
// order node, property, generic for the members given.
Component component(std::vector<Parameter> parameters, Validators validators) {
  Component c{"http://example.org/C", std::move(parameters), {}, {}, {}, {}};
  const auto set = [&](const char* name, std::optional<rdf::Term>& field) {
    if (name == nullptr) return;
    field = term(name);
    c.validators.push_back(term(name));
  };
  set(validators.node, c.node_validator);
  set(validators.property, c.property_validator);
  set(validators.generic, c.validator);
  return c;
}

// Builds an application of ex:C with one ParameterValues per pair, in the given order. An empty
// vector records a parameter that has no values.
model::CustomConstraint application(
    std::vector<std::pair<std::string_view, std::vector<rdf::Term>>> values) {
  model::CustomConstraint applied{ex_iri("C"), {}};
  for (auto& [name, terms] : values) applied.values.push_back({ex_iri(name), std::move(terms)});
  return applied;
}

// Uses std::get, so a constraint in any other form throws bad_variant_access and fails the test.
const sparql::SparqlConstraint& sparql_of(const Constraint& constraint) {
  return *std::get<Constraint::Sparql>(constraint.form).constraint;
}

// Renders the bindings as space-separated name=value pairs, in the bindings' own iteration order.
std::string bindings_text(const sparql::Bindings& bindings) {
  std::string out;
  for (const auto& [variable, value] : bindings) {
    out += (out.empty() ? "" : " ") + variable.name + "=" + value.value();
  }
  return out;
}

// a has 2 values, b has 3 and c has 1, so 2×3×1 = 6 constraints are expected. The optional d has
// no values; it neither appears in the bindings nor zeroes the product. a1 pairs with every b
// before a2 does.
TEST(ComponentLowering, OneConstraintPerCombinationTheFirstParameterSlowest) {
  const Component c = component(
      {parameter("a"), parameter("b"), parameter("c"), parameter("d", true)}, {.node = "ex:Any"});
  auto lowered = c.lower(kShapes,
                         application({{"a", {literal("a1"), literal("a2")}},
                                      {"b", {literal("b1"), literal("b2"), literal("b3")}},
                                      {"c", {literal("c1")}},
                                      {"d", {}}}),
                         nullptr, kNamespaces);
  ASSERT_TRUE(lowered) << lowered.error().display();
  std::vector<std::string> combinations;
  for (const Constraint& constraint : *lowered) {
    combinations.push_back(bindings_text(sparql_of(constraint).bindings));
  }
  EXPECT_EQ(combinations,
            (std::vector<std::string>{"a=a1 b=b1 c=c1", "a=a1 b=b2 c=c1", "a=a1 b=b3 c=c1",
                                      "a=a2 b=b1 c=c1", "a=a2 b=b2 c=c1", "a=a2 b=b3 c=c1"}));
  // Every combination shares the validator's node, component IRI, messages and flags, so checking
  // the first one is enough.
  const sparql::SparqlConstraint& first = sparql_of(lowered->front());
  EXPECT_EQ(first.node, term("ex:Any"));
  EXPECT_EQ(first.component, "http://example.org/C");
  EXPECT_EQ(first.messages, std::vector{literal("any")});
  EXPECT_FALSE(first.is_ask);
  EXPECT_FALSE(first.deactivated);
}

// A non-null path prefers the property validator and a null path prefers the node validator.
// Either falls back to the generic one. ex:AtLeast is the only ASK query, which is why `ask` is
// true only when it is chosen.
TEST(ComponentLowering, TheShapeKindChoosesTheValidator) {
  struct Case {
    Validators validators;
    bool is_property;
    const char* chosen;  // null: no validator applies
    bool ask;
  };
  const Case cases[] = {
      {{.node = "ex:Any", .property = "ex:Below", .generic = "ex:AtLeast"}, false, "ex:Any", false},
      {{.node = "ex:Any", .property = "ex:Below", .generic = "ex:AtLeast"},
       true,
       "ex:Below",
       false},
      {{.node = "ex:Any", .generic = "ex:AtLeast"}, true, "ex:AtLeast", true},
      {{.property = "ex:Below", .generic = "ex:AtLeast"}, false, "ex:AtLeast", true},
      {{.node = "ex:Any"}, true, nullptr, false},
      {{.property = "ex:Below"}, false, nullptr, false},
  };
  for (const Case& c : cases) {
    const Component declared = component({parameter("min")}, c.validators);
    auto lowered = declared.lower(kShapes, application({{"min", {typed("2", "xsd:integer")}}}),
                                  c.is_property ? &kPathP : nullptr, kNamespaces);
    // Neither the kind-specific validator nor a generic one exists, so lower fails with
    // Unsupported.
    if (c.chosen == nullptr) {
      ASSERT_FALSE(lowered);
      EXPECT_EQ(lowered.error().kind(), Error::Kind::Unsupported);
      EXPECT_EQ(lowered.error().message(), "No applicable validator for <http://example.org/C>");
      continue;
    }
    ASSERT_TRUE(lowered) << c.chosen << ": " << lowered.error().display();
    // One value for min gives exactly one combination.
    ASSERT_EQ(lowered->size(), 1u);
    EXPECT_EQ(sparql_of(lowered->front()).node, term(c.chosen));
    EXPECT_EQ(sparql_of(lowered->front()).is_ask, c.ask) << c.chosen;
  }
}

// The four table rows are: a required parameter with no entry at all; an entry with no values; a
// validator without sh:select; and a non-boolean sh:deactivated. Each yields Invalid.
TEST(ComponentLowering, Errors) {
  struct Case {
    const char* validator;
    model::CustomConstraint application;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"ex:Any", application({{"other", {literal("1")}}}),
       "Missing parameter binding http://example.org/min"},
      {"ex:Any", application({{"min", {}}}),
       "Active constraint component requires its parameter values"},
      {"ex:NoQuery", application({{"min", {literal("1")}}}),
       "Missing sh:select on <http://example.org/NoQuery>"},
      {"ex:BadDeactivated", application({{"min", {literal("1")}}}),
       "sh:deactivated must be an xsd:boolean on <http://example.org/BadDeactivated>"},
  };
  for (const Case& c : cases) {
    auto lowered = component({parameter("min")}, {.node = c.validator})
                       .lower(kShapes, c.application, nullptr, kNamespaces);
    ASSERT_FALSE(lowered) << c.message;
    EXPECT_EQ(lowered.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(lowered.error().message(), c.message);
  }
  // Query preparation rejects MINUS. That error is checked through its full display text rather
  // than its kind.
  auto refused = component({parameter("min")}, {.node = "ex:Minus"})
                     .lower(kShapes, application({{"min", {literal("1")}}}), nullptr, kNamespaces);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "SHACL validation failure: SPARQL constraints cannot use MINUS");
}

// The combinations are counted before any query is prepared: at the bound the lowering goes on to
// the validator (whose missing query then fails), one value more is refused outright.
TEST(ComponentLowering, ParameterValuesMayNotMultiplyPastTheBound) {
  // Produces count distinct plain literals, "0" up to count-1.
  const auto values = [](std::size_t count) {
    std::vector<rdf::Term> terms;
    for (std::size_t i = 0; i < count; ++i) terms.push_back(literal(std::to_string(i)));
    return terms;
  };
  struct Case {
    std::size_t a, b;
    const char* message;
  };
  // 100×100 = 10000 equals the bound, so lowering goes on and fails at ex:NoQuery. 100×101 =
  // 10100, 10001×1 and 1000×1000 all exceed it and give the same message, which names the bound
  // rather than the product.
  const Case cases[] = {
      {100, 100, "Missing sh:select on <http://example.org/NoQuery>"},
      {100, 101,
       "Too many parameter value combinations for <http://example.org/C>: more than 10000"},
      {10001, 1,
       "Too many parameter value combinations for <http://example.org/C>: more than 10000"},
      {1000, 1000,
       "Too many parameter value combinations for <http://example.org/C>: more than 10000"},
  };
  // ex:NoQuery makes the row under the bound still fail, but with a message showing that the
  // validator was reached.
  const Component c = component({parameter("a"), parameter("b")}, {.node = "ex:NoQuery"});
  for (const Case& row : cases) {
    auto lowered = c.lower(kShapes, application({{"a", values(row.a)}, {"b", values(row.b)}}),
                           nullptr, kNamespaces);
    ASSERT_FALSE(lowered) << row.a << " x " << row.b;
    EXPECT_EQ(lowered.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(lowered.error().message(), row.message);
  }
}

// A deactivated validator still lowers, and its constraint carries the flag instead of being
// dropped.
TEST(ComponentLowering, TheValidatorsDeactivationIsRead) {
  auto lowered = component({parameter("min")}, {.node = "ex:Off"})
                     .lower(kShapes, application({{"min", {literal("1")}}}), nullptr, kNamespaces);
  ASSERT_TRUE(lowered) << lowered.error().display();
  EXPECT_TRUE(sparql_of(lowered->front()).deactivated);
}

// The rows of one constraint for the focus node ex:a, as "value: messages".
std::vector<std::string> evaluated(const sparql::SparqlConstraint& constraint,
                                   std::optional<rdf::Term> value = std::nullopt) {
  // Fresh function table and match allowance for each call. kData is the only dataset given to the
  // run.
  const Functions functions;
  MatchAllowance matching;
  const sparql::SparqlRunData run{kData, nullptr, blank("g"), functions, matching};
  std::optional<rdf::TermView> value_view;
  // A value view is set only when a value is given. The ASK case below passes one for each check.
  if (value) value_view = value->view();
  // Evaluates for shape ex:S and focus ex:a, with the optional value node.
  auto rows = constraint.evaluate(run, term("ex:S"), term("ex:a"), {}, value_view);
  // An evaluation error becomes the single returned line, so the comparison shows it.
  if (!rows) return {rows.error().display()};
  std::vector<std::string> out;
  for (const sparql::SparqlRow& row : *rows) {
    // "-" stands for a row without a value. Each message is appended in N-Triples form.
    std::string line = row.value ? rdf::to_ntriples(*row.value) : "-";
    for (const rdf::Term& message : row.messages) line += " " + rdf::to_ntriples(message);
    out.push_back(line);
  }
  return out;
}

// ex:Below fills {?value} and {$min} in its message for the two values under 3. For the ASK
// validator with min 2, value 2 gives no row. Value 1 gives a row with its value and no message,
// since ex:AtLeast declares none.
TEST(ComponentLowering, TheParameterValuesReachTheValidatorsQuery) {
  auto below = component({parameter("min")}, {.property = "ex:Below"})
                   .lower(kShapes, application({{"min", {typed("3", "xsd:integer")}}}), &kPathP,
                          kNamespaces);
  ASSERT_TRUE(below) << below.error().display();
  EXPECT_EQ(evaluated(sparql_of(below->front())),
            (std::vector<std::string>{
                R"("1"^^<http://www.w3.org/2001/XMLSchema#integer> "1 is below 3")",
                R"("2"^^<http://www.w3.org/2001/XMLSchema#integer> "2 is below 3")"}));

  auto at_least = component({parameter("min")}, {.generic = "ex:AtLeast"})
                      .lower(kShapes, application({{"min", {typed("2", "xsd:integer")}}}), nullptr,
                             kNamespaces);
  ASSERT_TRUE(at_least) << at_least.error().display();
  const sparql::SparqlConstraint& ask = sparql_of(at_least->front());
  EXPECT_EQ(evaluated(ask, typed("2", "xsd:integer")), std::vector<std::string>{});
  EXPECT_EQ(evaluated(ask, typed("1", "xsd:integer")),
            std::vector<std::string>{R"("1"^^<http://www.w3.org/2001/XMLSchema#integer>)"});
}

}  // namespace
}  // namespace engine::components
