/*
 * Tests rule expansion by table. Each case compiles shapes with the ex: prefix, loads TriG data,
 * sets whether rules iterate and how many passes they may take, then runs expand_rules on the data
 * in place. It checks the set of triples the run added and, when an error is expected, its kind
 * and message. expect_expansion holds that shared flow, so each TEST only lists cases. The last
 * test checks the same calls directly over named graphs, comparing whole datasets.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/rule_expansion.hpp"
#include "validation_run_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled_with_ex;
using fixtures::default_options;
using fixtures::trig;

// A triple rule adding (focus, ex:q, ex:b) for the instances of ex:C.
constexpr std::string_view kAddsQ =
    "ex:S a sh:NodeShape ; sh:targetClass ex:C ;\n"
    "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object ex:b ] .";

// One table row; an empty error means the expansion must succeed, and added is compared in both
// outcomes, so a failing case still states what the passes before the failure wrote.
struct ExpansionCase {
  const char* name;
  std::string shapes;
  const char* data;
  bool iterate_rules;
  std::uint64_t max_rule_iterations;
  std::set<std::string> added;  // when the expansion succeeds
  std::optional<std::pair<Error::Kind, std::string>> error;
};

// The data is copied before expanding because expand_rules changes it in place;
// fixtures::added(before, data) then yields exactly the inserted triples.
void expect_expansion(const ExpansionCase& c) {
  MatchAllowance matching;
  SCOPED_TRACE(c.name);
  const CompiledShapes shapes = compiled_with_ex(c.shapes);
  rdf::Dataset data = trig(c.data);
  const rdf::Dataset before = data;
  Options options = default_options();
  options.iterate_rules = c.iterate_rules;
  options.max_rule_iterations = c.max_rule_iterations;
  auto messages = execute::expand_rules(shapes, data, options, matching);
  if (c.error) {
    // ASSERT rather than EXPECT, because reading messages.error() on a success would be invalid;
    // the dump shows what was added when the run unexpectedly succeeds.
    ASSERT_FALSE(messages) << fixtures::dump(data);
    EXPECT_EQ(messages.error().kind(), c.error->first);
    EXPECT_EQ(messages.error().message(), c.error->second);
    // Without named graphs the data keeps what the rules before the failure added.
    EXPECT_EQ(fixtures::added(before, data), c.added);
    return;
  }
  // On an unexpected failure the error's display text is printed before the comparison is skipped.
  ASSERT_TRUE(messages) << messages.error().display();
  EXPECT_EQ(fixtures::added(before, data), c.added);
}

// The N-Triples text of an integer literal, as `fixtures::added` writes it.
std::string integer(const char* lexical) {
  // For example, integer("1") gives "1" quoted with the xsd:integer datatype IRI, matching a
  // literal object such as sh:object 1.
  return std::string("\"") + lexical + "\"^^<http://www.w3.org/2001/XMLSchema#integer>";
}

// Only for limit 1 and shape ex:S; the other limits and shapes have their messages spelled out in
// their cases.
const std::string kLimit = "Rule iteration limit (1) exceeded for <http://example.org/S>";

TEST(RuleExpansion, Passes) {
  // ex:Chain follows ex:next one step a pass from the focus node's latest ex:reach.
  const std::string chain =
      "ex:S a sh:NodeShape ; sh:targetNode ex:a ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:reach ;\n"
      "            sh:object [ sh:path ( ex:reach ex:next ) ] ] .";
  // Traced with iteration: pass 1 follows n1's ex:next to add reach n2; pass 2, now seeing n2,
  // adds n3; pass 3 adds nothing and stops. A limit of 2 therefore fails after n2 and n3 are in. A
  // pass does not see its own additions, since one pass alone adds only n2.
  const char* chain_data = "ex:a ex:reach ex:n1 . ex:n1 ex:next ex:n2 . ex:n2 ex:next ex:n3 .";
  // A limit of 0 is rejected as Invalid even with no rules at all. In the sparql case ex:z has
  // ex:p but is not an ex:C, so only ex:a's value is copied.
  const ExpansionCase cases[] = {
      {"no pass allowed",
       std::string(kAddsQ),
       "ex:a a ex:C .",
       false,
       0,
       {},
       std::pair{Error::Kind::Invalid, "max_rule_iterations must be positive"}},
      {"no pass allowed, no rules",
       "ex:S a sh:NodeShape .",
       "",
       false,
       0,
       {},
       std::pair{Error::Kind::Invalid, "max_rule_iterations must be positive"}},
      {"one pass", std::string(kAddsQ), "ex:a a ex:C .", false, 1, {"ex:a ex:q ex:b"}, {}},
      // The pass changed the data, so iterating asks for a second pass the limit forbids.
      {"iterate over the limit",
       std::string(kAddsQ),
       "ex:a a ex:C .",
       true,
       1,
       {"ex:a ex:q ex:b"},
       std::pair{Error::Kind::Runtime, kLimit}},
      {"iterate until nothing changes",
       std::string(kAddsQ),
       "ex:a a ex:C .",
       true,
       2,
       {"ex:a ex:q ex:b"},
       {}},
      // A triple already there is no change.
      {"nothing new", std::string(kAddsQ), "ex:a a ex:C ; ex:q ex:b .", true, 1, {}, {}},
      {"one step without iterating", chain, chain_data, false, 5, {"ex:a ex:reach ex:n2"}, {}},
      {"every step when iterating",
       chain,
       chain_data,
       true,
       5,
       {"ex:a ex:reach ex:n2", "ex:a ex:reach ex:n3"},
       {}},
      {"chain over the limit",
       chain,
       chain_data,
       true,
       2,
       {"ex:a ex:reach ex:n2", "ex:a ex:reach ex:n3"},
       std::pair{Error::Kind::Runtime,
                 "Rule iteration limit (2) exceeded for <http://example.org/S>"}},
      {"sparql rule",
       "ex:S a sh:NodeShape ; sh:targetClass ex:C ;\n"
       "  sh:rule [ a sh:SPARQLRule ;"
       "    sh:construct \"CONSTRUCT { $this <http://example.org/q> ?o } WHERE { $this "
       "<http://example.org/p> ?o }\" ] .",
       "ex:a a ex:C ; ex:p 1 . ex:z ex:p 2 .",
       false,
       1,
       {"ex:a ex:q " + integer("1")},
       {}},
  };
  for (const ExpansionCase& c : cases) expect_expansion(c);
}

TEST(RuleExpansion, DeactivationAndConditions) {
  // For conditions, ex:b lacks ex:p and fails ex:HasP; with a list, _:x has ex:p but is blank and
  // fails ex:IsIri. Only ex:a, meeting every condition, gets the triple.
  const ExpansionCase cases[] = {
      {"deactivated rule",
       "ex:S a sh:NodeShape ; sh:targetClass ex:C ;\n"
       "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object 1 ;"
       "            sh:deactivated true ],\n"
       "          [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:r ; sh:object 2 ] .",
       "ex:a a ex:C .",
       false,
       1,
       {"ex:a ex:r " + integer("2")},
       {}},
      // A deactivated shape is not validated, but its rules still run.
      {"deactivated shape",
       std::string(kAddsQ) + "\nex:S sh:deactivated true .",
       "ex:a a ex:C .",
       false,
       1,
       {"ex:a ex:q ex:b"},
       {}},
      {"condition",
       "ex:S a sh:NodeShape ; sh:targetClass ex:C ;\n"
       "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object 1 ;"
       "            sh:condition ex:HasP ] .\n"
       "ex:HasP a sh:NodeShape ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .",
       "ex:a a ex:C ; ex:p 0 . ex:b a ex:C .",
       false,
       1,
       {"ex:a ex:q " + integer("1")},
       {}},
      {"conditions as a list",
       "ex:S a sh:NodeShape ; sh:targetClass ex:C ;\n"
       "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object 1 ;"
       "            sh:condition ( ex:HasP ex:IsIri ) ] .\n"
       "ex:HasP a sh:NodeShape ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .\n"
       "ex:IsIri a sh:NodeShape ; sh:nodeKind sh:IRI .",
       "ex:a a ex:C ; ex:p 0 . _:x a ex:C ; ex:p 0 . ex:b a ex:C .",
       false,
       1,
       {"ex:a ex:q " + integer("1")},
       {}},
  };
  for (const ExpansionCase& c : cases) expect_expansion(c);
}

TEST(RuleExpansion, TermsThatCannotStandInATriple) {
  // Builds one TripleRule on focus node ex:a from three term expressions, so each case varies just
  // the subject, predicate or object.
  const auto rule = [](const char* subject, const char* predicate, const char* object) {
    return std::string(
               "ex:S a sh:NodeShape ; sh:targetNode ex:a ;\n"
               "  sh:rule [ a sh:TripleRule ; sh:subject ") +
           subject + " ; sh:predicate " + predicate + " ; sh:object " + object + " ] .";
  };
  // ex:blank gives ex:a a blank node value and ex:text a literal, so path expressions can put
  // those kinds of term into a rule position.
  const char* data = "ex:a ex:blank _:x ; ex:text \"t\" .";
  // The two empty cases carry a literal subject or predicate yet succeed: with one of the three
  // sets empty, the bad terms are never checked.
  const ExpansionCase cases[] = {
      {"literal subject",
       rule("\"s\"", "ex:q", "1"),
       data,
       false,
       1,
       {},
       std::pair{Error::Kind::Invalid, "Expected a shape IRI or blank node, got \"s\""}},
      {"literal subject from the data",
       rule("[ sh:path ex:text ]", "ex:q", "1"),
       data,
       false,
       1,
       {},
       std::pair{Error::Kind::Invalid, "Expected a shape IRI or blank node, got \"t\""}},
      {"blank predicate",
       rule("sh:this", "[ sh:path ex:blank ]", "1"),
       data,
       false,
       1,
       {},
       std::pair{Error::Kind::Invalid, "TripleRule predicate requires an IRI"}},
      {"literal predicate",
       rule("sh:this", "\"p\"", "1"),
       data,
       false,
       1,
       {},
       std::pair{Error::Kind::Invalid, "TripleRule predicate requires an IRI"}},
      // An empty set leaves no combination, so nothing is added and nothing checked.
      {"empty object", rule("\"s\"", "\"p\"", "[ sh:path ex:missing ]"), data, false, 1, {}, {}},
      {"empty subject", rule("[ sh:path ex:missing ]", "\"p\"", "1"), data, false, 1, {}, {}},
      {"blank subject",
       rule("[ sh:path ex:blank ]", "ex:q", "1"),
       data,
       false,
       1,
       {"_:x ex:q " + integer("1")},
       {}},
  };
  for (const ExpansionCase& c : cases) expect_expansion(c);
}

// Shapes are expanded in walk order (sh:order), each completely before the next, and the rules of
// a shape by their sh:order: each sees what the ones before it added.
TEST(RuleExpansion, RulesRunInWalkOrderThenRuleOrder) {
  // Traced: B (order 1) runs first; its order 1 rule adds ex:first 1, then its order 2 rule copies
  // that value into ex:second. A (order 2) then targets subjects of ex:second, which now include
  // ex:a, and adds ex:third true, all within one pass.
  const std::string shapes =
      "ex:A a sh:NodeShape ; sh:order 2 ; sh:targetSubjectsOf ex:second ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:third ;"
      "            sh:object true ] .\n"
      "ex:B a sh:NodeShape ; sh:order 1 ; sh:targetNode ex:a ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:order 2 ; sh:subject sh:this ; sh:predicate ex:second ;"
      "            sh:object [ sh:path ex:first ] ],\n"
      "          [ a sh:TripleRule ; sh:order 1 ; sh:subject sh:this ; sh:predicate ex:first ;"
      "            sh:object 1 ] .";
  // A's pass changes the data, so iterating needs a second pass of A, which limit 1 forbids; the
  // error names A and ex:second is never added.
  const std::string limit_first =
      "ex:A a sh:NodeShape ; sh:order 1 ; sh:targetNode ex:a ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:first ; sh:object 1 ] .\n"
      "ex:B a sh:NodeShape ; sh:order 2 ; sh:targetNode ex:a ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:second ; sh:object 1 ] .";
  const ExpansionCase cases[] = {
      {"one pass suffices",
       shapes,
       "",
       false,
       1,
       {"ex:a ex:first " + integer("1"), "ex:a ex:second " + integer("1"),
        "ex:a ex:third \"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>"},
       {}},
      // A exhausts the limit before B is looked at.
      {"the first shape exhausts the limit",
       limit_first,
       "",
       true,
       1,
       {"ex:a ex:first " + integer("1")},
       std::pair{Error::Kind::Runtime,
                 "Rule iteration limit (1) exceeded for <http://example.org/A>"}},
  };
  for (const ExpansionCase& c : cases) expect_expansion(c);
}

// Over named graphs the rules read the union and write only into the default graph: the named
// graphs keep their quads and the union's copies do not land in the default graph.
TEST(RuleExpansion, NamedGraphDataGetsInferredTriplesInTheDefaultGraphOnly) {
  MatchAllowance matching;
  // kAddsQ targets instances of ex:C, and here ex:a is typed only inside the named graph ex:g.
  const CompiledShapes shapes = compiled_with_ex(kAddsQ);
  rdf::Dataset data = trig("ex:x ex:y ex:z .\n ex:g { ex:a a ex:C . }");
  auto messages = execute::expand_rules(shapes, data, default_options(), matching);
  ASSERT_TRUE(messages) << messages.error().display();
  // The expected dataset keeps ex:x ex:y ex:z and ex:g's quad, and gains ex:a ex:q ex:b in the
  // default graph only.
  EXPECT_TRUE(fixtures::same_quads(
      data, trig("ex:x ex:y ex:z . ex:a ex:q ex:b .\n ex:g { ex:a a ex:C . }")));

  // A failure leaves named-graph data as it was.
  Options options = default_options();
  options.iterate_rules = true;
  options.max_rule_iterations = 1;
  data = trig("ex:g { ex:a a ex:C . }");
  const rdf::Dataset before = data;
  // The one pass adds a triple, so iteration needs a second pass that max_rule_iterations 1
  // forbids, and the expansion fails.
  ASSERT_FALSE(execute::expand_rules(shapes, data, options, matching));
  // Unlike the failing cases without named graphs, where passes before the failure leave their
  // triples, here the whole dataset must equal the copy: the failed pass's triple is gone.
  EXPECT_TRUE(fixtures::same_quads(data, before));
}

}  // namespace
}  // namespace engine
