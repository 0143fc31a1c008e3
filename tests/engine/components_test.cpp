/*
 * Tests Component::discover and read_application. discover reads component declarations from a
 * shapes dataset: direct sh:ConstraintComponent instances, and instances of a class declared
 * rdfs:subClassOf it. It leaves out the built-in sh: components declared here but keeps other IRIs
 * in the sh: namespace. For each component it derives a variable name for every parameter from the
 * local name of its sh:path and records the three validator slots. read_application then takes one
 * discovered component and one shape node and gathers, in parameter order, the shape's values for
 * each parameter path. It reports no application when a required parameter has no value.
 */
#include "engine/components/component.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::components {
namespace {

namespace model = shacl_structural_model;
using fixtures::term;
using fixtures::trig;

// Looks the component up by full IRI under the fixture namespace. Returns nullptr when it is
// absent.
const Component* find(const std::vector<Component>& components, std::string_view local) {
  const std::string iri = std::string(fixtures::kEx) + std::string(local);
  auto it = std::ranges::find(components, iri, &Component::iri);
  return it == components.end() ? nullptr : &*it;
}

// ex:Pair is typed through ex:Sub, a subclass of sh:ConstraintComponent. Its second parameter
// comes from another namespace and is optional. ex:Other's path also ends in "first", which shows
// that name clashes count only within one component.
constexpr std::string_view kDeclarations = R"(
  sh:MinCountConstraintComponent a sh:ConstraintComponent ; sh:parameter [ sh:path sh:minCount ] .
  sh:sourceConstraintComponent a sh:ConstraintComponent .
  sh:MyOwnConstraintComponent a sh:ConstraintComponent ; sh:parameter [ sh:path ex:own ] .
  ex:Sub rdfs:subClassOf sh:ConstraintComponent .
  ex:Pair a ex:Sub ;
    sh:parameter _:first , _:second ;
    sh:nodeValidator ex:NodeV ; sh:validator ex:AskV .
  _:first sh:path ex:first .
  _:second sh:path <http://other.org/ns#Value> ; sh:optional true .
  ex:Single a sh:ConstraintComponent ;
    sh:parameter [ sh:path ex:path2 ] ; sh:propertyValidator ex:PropV .
  ex:Other a sh:ConstraintComponent ; sh:parameter [ sh:path <http://other.org/first> ] .
)";

// The IRIs are sorted because discovery order is not part of what is asserted. ex:Sub itself is a
// class, not a component.
TEST(ComponentDiscovery, ReadsDeclarationsAndSkipsTheCoreComponents) {
  auto found = Component::discover(trig(kDeclarations));
  ASSERT_TRUE(found) << found.error().display();
  std::vector<std::string> iris;
  for (const Component& c : *found) iris.push_back(c.iri);
  std::ranges::sort(iris);
  EXPECT_EQ(iris,
            (std::vector<std::string>{"http://example.org/Other", "http://example.org/Pair",
                                      "http://example.org/Single",
                                      "http://www.w3.org/ns/shacl#MyOwnConstraintComponent"}));

  const Component* pair = find(*found, "Pair");
  ASSERT_NE(pair, nullptr);
  // The variables are the local names after '#' or the last '/', such as "Value" from ns#Value.
  // order and names stay empty because the declarations give none.
  ASSERT_EQ(pair->parameters.size(), 2u);
  std::vector<std::pair<std::string, bool>> parameters;
  for (const Parameter& p : pair->parameters) {
    parameters.emplace_back(p.variable, p.parameter.optional);
    EXPECT_EQ(p.parameter.order, std::nullopt);
    EXPECT_TRUE(p.parameter.names.empty());
  }
  // Sorted, since the order of the parameters is checked separately, in read_application's test.
  std::ranges::sort(parameters);
  EXPECT_EQ(parameters,
            (std::vector<std::pair<std::string, bool>>{{"Value", true}, {"first", false}}));
  EXPECT_EQ(pair->node_validator, term("ex:NodeV"));
  // The property slot is empty. validators lists the node validator before the generic one.
  EXPECT_EQ(pair->property_validator, std::nullopt);
  EXPECT_EQ(pair->validator, term("ex:AskV"));
  EXPECT_EQ(pair->validators, (std::vector{term("ex:NodeV"), term("ex:AskV")}));

  const Component* single = find(*found, "Single");
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(single->parameters.size(), 1u);
  EXPECT_EQ(single->parameters[0].variable, "path2");
  EXPECT_EQ(single->parameters[0].parameter.path.str(), "http://example.org/path2");
  EXPECT_EQ(single->validators, std::vector{term("ex:PropV")});
}

// Each row is one declaration, and every row fails as Invalid. The path must be a plain IRI, not a
// literal or a complex path. Its local name must form a valid variable. "value" and "PATH" are
// refused. Two paths ending in x, one after '/' and one after '#', collide. sh:optional must be
// boolean. At least one parameter must be required, and a component with no parameters fails the
// same way. Only one sh:validator is allowed, and the component must be an IRI.
TEST(ComponentDiscovery, Errors) {
  struct Case {
    const char* declaration;
    const char* message;
  };
  const Case cases[] = {
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:optional false ] .",
       "Parameter needs sh:path"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path \"p\" ] .",
       "Parameter sh:path requires an IRI"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path [ sh:inversePath ex:p ] ] .",
       "Parameter sh:path requires an IRI"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path <http://example.org/a.b> ] .",
       "Invalid parameter name: The variable name is invalid"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path ex:value ] .",
       "Invalid or duplicate parameter name value"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path ex:PATH ] .",
       "Invalid or duplicate parameter name PATH"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path <http://example.org/ns/x> ], "
       "[ sh:path <http://example.org/ns#x> ] .",
       "Invalid or duplicate parameter name x"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter _:p . _:p sh:path ex:x ; sh:optional \"yes\" "
       ".",
       "sh:optional must be an xsd:boolean on _:p"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path ex:x ; sh:optional true ] .",
       "Constraint component needs a required parameter"},
      {"ex:C a sh:ConstraintComponent .", "Constraint component needs a required parameter"},
      {"ex:C a sh:ConstraintComponent ; sh:parameter [ sh:path ex:x ] ; "
       "sh:validator ex:V1, ex:V2 .",
       "<http://example.org/C> has multiple sh:validator values"},
      {"_:c a sh:ConstraintComponent ; sh:parameter [ sh:path ex:x ] .",
       "Constraint component requires an IRI"},
  };
  for (const Case& c : cases) {
    auto found = Component::discover(trig(c.declaration));
    ASSERT_FALSE(found) << c.declaration;
    EXPECT_EQ(found.error().kind(), Error::Kind::Invalid) << c.declaration;
    EXPECT_EQ(found.error().message(), c.message) << c.declaration;
  }
}

// The local name x would be a valid variable, but %zz is not a valid percent escape. The term is
// therefore added directly instead of through trig text.
TEST(ComponentDiscovery, ParameterPathMustParseAsAnIri) {
  // The variable name is fine; the IRI itself is not.
  rdf::Dataset shapes = trig("ex:C a sh:ConstraintComponent ; sh:parameter _:p .");
  fixtures::add(shapes, term("_:p"), term("sh:path"), rdf::Term::iri("http://example.org/%zz/x"));
  auto found = Component::discover(shapes);
  ASSERT_FALSE(found);
  // Only the prefix is fixed. The rest is the IRI parser's own message.
  EXPECT_TRUE(found.error().message().starts_with("Parameter path: ")) << found.error().message();
}

// Shapes are added to the declarations so that discovery and application read the same dataset.
TEST(ComponentApplication, RecordsTheValuesOfEveryParameterInOrder) {
  rdf::Dataset shapes = trig(std::string(kDeclarations) + R"(
    ex:Both ex:first ex:a, ex:b ; <http://other.org/ns#Value> "v" .
    ex:RequiredOnly ex:first ex:a .
    ex:OptionalOnly <http://other.org/ns#Value> "v" .
  )");
  auto found = Component::discover(shapes);
  ASSERT_TRUE(found) << found.error().display();
  // Dereferenced unchecked, since ex:Pair was discovered above.
  const Component& pair = *find(*found, "Pair");

  // Values by parameter path, in the component's parameter order.
  const auto values_of = [&](const char* shape) {
    // The outer result fails on an error. The inner value is empty when the shape does not use the
    // component.
    auto application = pair.read_application(shapes, term(shape));
    EXPECT_TRUE(application && *application) << shape;
    std::vector<std::pair<std::string, std::vector<rdf::Term>>> values;
    if (!application || !*application) return values;
    EXPECT_EQ((*application)->component.str(), "http://example.org/Pair");
    for (model::ParameterValues& entry : (*application)->values) {
      // Values within a parameter are sorted because their order is not asserted.
      std::ranges::sort(entry.values);
      values.emplace_back(entry.path.str(), std::move(entry.values));
    }
    return values;
  };
  const std::string first = "http://example.org/first";
  const std::string value = "http://other.org/ns#Value";
  const auto in_parameter_order = [&](std::vector<rdf::Term> first_values,
                                      std::vector<rdf::Term> value_values) {
    std::vector<std::pair<std::string, std::vector<rdf::Term>>> expected{
        {first, std::move(first_values)}, {value, std::move(value_values)}};
    // Swaps the expectation when Pair's first parameter turns out to be the Value one, since
    // discovery does not pin parameter order.
    if (pair.parameters[0].parameter.path.str() != first) std::swap(expected[0], expected[1]);
    return expected;
  };
  EXPECT_EQ(values_of("ex:Both"),
            in_parameter_order({term("ex:a"), term("ex:b")}, {fixtures::literal("v")}));
  // An optional parameter without values is recorded with none.
  EXPECT_EQ(values_of("ex:RequiredOnly"), in_parameter_order({term("ex:a")}, {}));

  // A shape without a value for a required parameter does not use the component.
  auto optional_only = pair.read_application(shapes, term("ex:OptionalOnly"));
  ASSERT_TRUE(optional_only);
  EXPECT_EQ(*optional_only, std::nullopt);
}

}  // namespace
}  // namespace engine::components
