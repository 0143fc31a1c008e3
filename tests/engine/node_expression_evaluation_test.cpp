/*
 * Tests how SHACL node expressions are evaluated in triple rules and in sh:expression constraints.
 * `outputs` compiles a shape whose triple rule has the expression under test as its object,
 * expands the rules on kData, and returns the objects added for ex:a. Those objects are exactly
 * the output set of the expression. kHelpers supplies the filter shapes and SPARQL functions that
 * the expressions refer to. The tests cover each expression form, function calls over the product
 * of their argument values, expression constraints in validation, errors raised inside filter
 * shapes, and very deep nesting run on a small stack.
 */
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/execute/rule_expansion.hpp"
#include "engine/execute/validation_run.hpp"
#include "small_stack.hpp"
#include "validation_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled;
using fixtures::run_batch;
using fixtures::Shown;
using fixtures::trig;

// ex:Never has an empty sh:in list, so no node conforms to it. ex:nothing returns no solution and
// so gives no result for any call. ex:constant returns "k" whatever its argument, so it shows
// whether a call was made at all.
constexpr std::string_view kHelpers = R"(
  ex:IsIri a sh:NodeShape ; sh:nodeKind sh:IRI .
  ex:Never a sh:NodeShape ; sh:in ( ) .
  ex:concat a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:left ; sh:order 1 ], [ sh:path ex:right ; sh:order 2 ] ;
    sh:select "SELECT (CONCAT(STR($left), '+', STR($right)) AS ?r) WHERE { }" .
  ex:concat3 a sh:SPARQLFunction ; sh:parameter [ sh:path ex:x1 ; sh:order 1 ],
      [ sh:path ex:x2 ; sh:order 2 ], [ sh:path ex:x3 ; sh:order 3 ] ;
    sh:select "SELECT (CONCAT($x1, $x2, $x3) AS ?r) WHERE { }" .
  ex:one a sh:SPARQLFunction ; sh:select "SELECT (1 AS ?r) WHERE { }" .
  ex:nothing a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:any ] ;
    sh:select "SELECT ?r WHERE { FILTER(false) }" .
  ex:constant a sh:SPARQLFunction ;
    sh:parameter [ sh:path ex:any ] ;
    sh:select "SELECT ('k' AS ?r) WHERE { }" .
)";

// ex:y is a value of both ex:p and ex:q, which makes it the only member of their intersection.
constexpr std::string_view kData = R"(
  ex:a ex:p ex:x, ex:y, "l" ; ex:q ex:y, ex:z, 3 .
)";

// The objects a triple rule (ex:a ex:out <expression>) adds for the focus node ex:a: exactly the
// output set of the expression.
std::set<std::string> outputs(std::string_view expression) {
  MatchAllowance matching;
  const CompiledShapes shapes = compiled(
      "ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:rule [ a sh:TripleRule ; "
      "sh:subject sh:this ; sh:predicate ex:out ; sh:object " +
      std::string(expression) + " ] .\n" + std::string(kHelpers));
  // An unchanged copy is kept so that the triples added by the rule can be found by difference.
  const rdf::Dataset before = trig(kData);
  rdf::Dataset data = before;
  // The options allow a nesting depth of 50, far more than any expression here needs.
  auto expanded = execute::expand_rules(shapes, data, fixtures::options_with_depth(50), matching);
  // A failure becomes a one-element set, so it shows up as a mismatch against the expected set.
  if (!expanded) return {"error: " + expanded.error().display()};
  std::set<std::string> objects;
  // Every added triple must come from the rule, so each added line must start with "ex:a ex:out ".
  for (const std::string& line : fixtures::added(before, data)) {
    const std::string prefix = "ex:a ex:out ";
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    objects.insert(line.substr(prefix.size()));
  }
  return objects;
}

using Objects = std::set<std::string>;

// A path with two ex:p steps yields nothing, because ex:x, ex:y and "l" have no ex:p values. An
// intersection with one member equals that member, an empty intersection or empty union is empty,
// and the order of members does not change the result. A filter shape keeps only the nodes that
// conform to it.
TEST(NodeExpressionEvaluation, Forms) {
  const std::pair<const char*, Objects> cases[] = {
      {"sh:this", {"ex:a"}},
      {"ex:c", {"ex:c"}},
      {"\"c\"@en", {"\"c\"@en"}},
      {"[ sh:path ex:p ]", {"ex:x", "ex:y", "\"l\""}},
      {"[ sh:path ( ex:p ex:p ) ]", {}},
      {"[ sh:union ( [ sh:path ex:p ] [ sh:path ex:q ] sh:this ) ]",
       {"ex:a", "ex:x", "ex:y", "ex:z", "\"l\"",
        "\"3\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"[ sh:union ( ) ]", {}},
      {"[ sh:intersection ( [ sh:path ex:p ] [ sh:path ex:q ] ) ]", {"ex:y"}},
      {"[ sh:intersection ( [ sh:path ex:p ] ) ]", {"ex:x", "ex:y", "\"l\""}},
      {"[ sh:intersection ( [ sh:path ex:p ] [ sh:path ex:none ] ) ]", {}},
      {"[ sh:intersection ( [ sh:path ex:none ] [ sh:path ex:p ] ) ]", {}},
      {"[ sh:intersection ( ) ]", {}},
      {"[ sh:filterShape ex:IsIri ; sh:nodes [ sh:path ex:p ] ]", {"ex:x", "ex:y"}},
      {"[ sh:filterShape ex:Never ; sh:nodes [ sh:path ex:p ] ]", {}},
      {"[ sh:filterShape [ sh:nodeKind sh:IRIOrLiteral ] ; sh:nodes [ sh:path ex:p ] ]",
       {"ex:x", "ex:y", "\"l\""}},
  };
  for (const auto& [expression, expected] : cases) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(outputs(expression), expected);
  }
}

// A call is made for every combination of one term of each argument, after every argument has
// been evaluated; an argument without terms means no call at all.
TEST(NodeExpressionEvaluation, FunctionCallsOverArgumentProducts) {
  // ex:p gives 3 values and the union gives 3 more, so ex:concat is called 3 × 3 = 9 times. With
  // three arguments of 2 values each, ex:concat3 is called 8 times. An empty argument in any
  // position means no call.
  const std::pair<const char*, Objects> cases[] = {
      {"[ ex:concat ( [ sh:path ex:p ] [ sh:union ( ex:m ex:n ex:o ) ] ) ]",
       {"\"http://example.org/x+http://example.org/m\"",
        "\"http://example.org/x+http://example.org/n\"",
        "\"http://example.org/x+http://example.org/o\"",
        "\"http://example.org/y+http://example.org/m\"",
        "\"http://example.org/y+http://example.org/n\"",
        "\"http://example.org/y+http://example.org/o\"", "\"l+http://example.org/m\"",
        "\"l+http://example.org/n\"", "\"l+http://example.org/o\""}},
      {"[ ex:concat ( [ sh:path ex:none ] [ sh:path ex:p ] ) ]", {}},
      {"[ ex:concat ( [ sh:path ex:p ] [ sh:path ex:none ] ) ]", {}},
      {"[ ex:one ( ) ]", {"\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"[ ex:nothing ( [ sh:path ex:p ] ) ]", {}},
      // A function that ignores its argument shows whether it was called at all.
      {"[ ex:constant ( [ sh:path ex:p ] ) ]", {"\"k\""}},
      {"[ ex:constant ( [ sh:path ex:none ] ) ]", {}},
      {"[ ex:concat ( sh:this [ ex:one ( ) ] ) ]", {"\"http://example.org/a+1\""}},
      {"[ ex:concat3 ( [ sh:union ( \"a\" \"b\" ) ] [ sh:union ( \"c\" \"d\" ) ] "
       "[ sh:union ( \"e\" \"f\" ) ] ) ]",
       {"\"ace\"", "\"acf\"", "\"ade\"", "\"adf\"", "\"bce\"", "\"bcf\"", "\"bde\"", "\"bdf\""}},
      {"[ ex:concat3 ( \"a\" [ sh:path ex:none ] \"e\" ) ]", {}},
  };
  for (const auto& [expression, expected] : cases) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(outputs(expression), expected);
  }
}

// In validation the expression must give exactly the boolean true; filter shapes are evaluated as
// nested shapes of the run.
TEST(NodeExpressionEvaluation, ExpressionConstraints) {
  // The constraint holds only when the output is exactly the set {true}. The string "true" fails,
  // a union of true and false fails because false is included, and an empty union fails too. A
  // filter shape that removes the true node leaves an empty set, which also fails; the literal
  // true has no ex:p, so the minCount filter removes it.
  const std::pair<const char*, Shown> cases[] = {
      {"true", {}},
      {"\"true\"", {"ExpressionConstraintComponent ex:a ex:a -"}},
      {"[ sh:union ( true true ) ]", {}},
      {"[ sh:union ( true false ) ]", {"ExpressionConstraintComponent ex:a ex:a -"}},
      {"[ sh:union ( ) ]", {"ExpressionConstraintComponent ex:a ex:a -"}},
      {"[ sh:filterShape [ sh:datatype xsd:boolean ] ; sh:nodes true ]", {}},
      {"[ sh:filterShape ex:IsIri ; sh:nodes true ]",
       {"ExpressionConstraintComponent ex:a ex:a -"}},
      {"[ sh:filterShape [ sh:path ex:p ; sh:minCount 1 ] ; sh:nodes true ]",
       {"ExpressionConstraintComponent ex:a ex:a -"}},
  };
  for (const auto& [expression, expected] : cases) {
    SCOPED_TRACE(expression);
    // No target is declared; `run_batch` supplies ex:a as the focus node.
    const CompiledShapes shapes =
        compiled("ex:S a sh:NodeShape ; sh:expression " + std::string(expression) + " .\n" +
                 std::string(kHelpers));
    rdf::Dataset data = trig(kData);
    const auto run = run_batch(shapes, "ex:S", {"ex:a"}, data);
    ASSERT_FALSE(run.error) << run.error->display();
    EXPECT_EQ(fixtures::shown(run.results), expected);
    // Filter shape results stay inside the expression.
    EXPECT_TRUE(std::ranges::all_of(run.results, [&](const Violation& v) {
      return v.shape == fixtures::shape_index(shapes, "ex:S");
    }));
  }
}

// ex:v has ex:q true and passes; ex:w has ex:q false and gives the one violation. The result shows
// the focus node ex:a, the value node ex:w and the path ex:p. Its source constraint is the blank
// expression node, and its messages are the sh:message values of that node.
TEST(NodeExpressionEvaluation, ExpressionResultsNameTheExpressionAndItsMessages) {
  const CompiledShapes shapes = compiled(R"(
    ex:S a sh:PropertyShape ; sh:path ex:p ;
      sh:expression [ sh:path ex:q ; sh:message "no", "nein"@de ] .
  )");
  rdf::Dataset data = trig("ex:a ex:p ex:v, ex:w . ex:v ex:q true . ex:w ex:q false .");
  const auto run = run_batch(shapes, "ex:S", {"ex:a"}, data);
  ASSERT_FALSE(run.error) << run.error->display();
  ASSERT_EQ(run.results.size(), 1u);
  const Violation& v = run.results[0];
  EXPECT_EQ(fixtures::shown(v), "ExpressionConstraintComponent ex:a ex:w ex:p");
  ASSERT_TRUE(v.source_constraint);
  EXPECT_TRUE(v.source_constraint->is_blank());
  ASSERT_TRUE(v.messages);
  EXPECT_EQ(std::set<rdf::Term>(v.messages->begin(), v.messages->end()),
            (std::set<rdf::Term>{fixtures::literal("no"), fixtures::tagged("nein", "de")}));
}

// Errors inside an expression end the whole evaluation, whichever instance of the filter test
// is in use.
TEST(NodeExpressionEvaluation, FilterShapeErrorsEndTheEvaluation) {
  // The query of ex:Failing binds ?failure to true, which turns the check into a ValidationFailure
  // error. This must end both the validation run and the rule expansion.
  MatchAllowance matching;
  const std::string broken = R"(
    ex:Broken a sh:NodeShape ; sh:sparql ex:Failing .
    ex:Failing sh:select "SELECT $this ?failure WHERE { BIND(true AS ?failure) }" .
  )";
  const CompiledShapes shapes = compiled(
      "ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:expression [ sh:filterShape ex:Broken ; "
      "sh:nodes sh:this ] ; sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate "
      "ex:out ; sh:object [ sh:filterShape ex:Broken ; sh:nodes sh:this ] ] ." +
      broken);
  rdf::Dataset data = trig(kData);
  const auto run = run_batch(shapes, "ex:S", {"ex:a"}, data);
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->kind(), Error::Kind::ValidationFailure);
  const auto expanded =
      execute::expand_rules(shapes, data, fixtures::options_with_depth(50), matching);
  ASSERT_FALSE(expanded);
  EXPECT_EQ(expanded.error().kind(), Error::Kind::ValidationFailure);
}

// The shapes may be compiled on a thread with a large stack and validated on a small one: the
// deepest expression the reader takes either evaluates there or ends in an error, never a crash.
TEST(NodeExpressionEvaluation, TheDeepestExpressionIsSafeOnASmallStack) {
  MatchAllowance matching;
  // 256 levels of single-member unions nest one inside the next, and only the innermost level
  // holds true.
  constexpr int kLevels = 256;
  std::string shapes_text = "ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:expression _:e0 .\n";
  for (int i = 0; i < kLevels; ++i) {
    const std::string member = i + 1 < kLevels ? "_:e" + std::to_string(i + 1) : "true";
    shapes_text += "_:e" + std::to_string(i) + " sh:union ( " + member + " ) .\n";
  }
  const CompiledShapes shapes = compiled(shapes_text);
  std::optional<Result<ValidationOutcome>> outcome;
  // Whether validation evaluates the chain or stops at the nesting limit, `outcome` must be set,
  // so a crash or an unfinished run fails the assertion below.
  fixtures::run_on_small_stack([&] {
    rdf::Dataset data = trig(kData);
    outcome = execute::validate(shapes, data, fixtures::options_with_depth(50), matching);
  });
  ASSERT_TRUE(outcome);
  // Records which of the two allowed outcomes occurred: a conforming result, or the nesting-limit
  // error.
  RecordProperty("evaluated", outcome->has_value() ? 1 : 0);
  if (*outcome) {
    EXPECT_TRUE((*outcome)->conforms);
  } else {
    EXPECT_EQ(outcome->error().message(), "Node expression nesting limit exceeded");
  }
}

}  // namespace
}  // namespace engine
