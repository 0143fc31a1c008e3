/*
 * Runs whole validations through execute::validate and checks what comes back: the conformance
 * flag, the report graph, its text form and any warnings. Shapes come from compiled_with_ex with
 * the ex prefix known, and data from short TriG texts. Options start from default_options, and
 * each test then changes only the field it studies. Table-driven tests loop over their cases under
 * SCOPED_TRACE, so a failure names its case. Other tests cover shape selection, deactivation,
 * refused options, the rule phase running before validation, and the order of warnings.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/validation_run.hpp"
#include "validation_run_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled_with_ex;
using fixtures::default_options;
using fixtures::iri;
using fixtures::trig;
using fixtures::validated;

// The data side of every result: its focus node, by prefixed name.
std::multiset<std::string> focus_nodes_of(const rdf::Dataset& report) {
  // A multiset, because one focus node can appear in several results; the use_shapes test below
  // expects ex:a twice.
  std::multiset<std::string> out;
  for (const rdf::Term& result : fixtures::results_of(report)) {
    for (const rdf::Term& focus : fixtures::objects_of(report, result, iri("sh:focusNode"))) {
      out.insert(fixtures::prefixed(focus.view()));
    }
  }
  return out;
}

// Each severity meets all four combinations of the two allow flags. As the table shows,
// sh:Violation is never excused, sh:Warning only when allow_warnings is set, and sh:Info when
// either flag is set; for example, sh:Info with infos=false and warnings=true still conforms.
TEST(Conformance, SeverityAgainstTheAllowFlags) {
  struct Case {
    const char* severity;
    bool allow_infos;
    bool allow_warnings;
    bool conforms;
    const char* severity_line;
  };
  const Case cases[] = {
      {"sh:Violation", false, false, false, "sh:Violation"},
      {"sh:Violation", true, false, false, "sh:Violation"},
      {"sh:Violation", false, true, false, "sh:Violation"},
      {"sh:Violation", true, true, false, "sh:Violation"},
      {"sh:Warning", false, false, false, "sh:Warning"},
      {"sh:Warning", true, false, false, "sh:Warning"},
      {"sh:Warning", false, true, true, "sh:Warning"},
      {"sh:Warning", true, true, true, "sh:Warning"},
      {"sh:Info", false, false, false, "sh:Info"},
      {"sh:Info", true, false, true, "sh:Info"},
      {"sh:Info", false, true, true, "sh:Info"},
      {"sh:Info", true, true, true, "sh:Info"},
      // A severity of the shapes graph's own is never excused.
      {"ex:Custom", false, false, false, "ex:Custom"},
      {"ex:Custom", true, false, false, "ex:Custom"},
      {"ex:Custom", false, true, false, "ex:Custom"},
      {"ex:Custom", true, true, false, "ex:Custom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.severity) + " infos=" + std::to_string(c.allow_infos) +
                 " warnings=" + std::to_string(c.allow_warnings));
    // The data gives ex:a no rdf:type, so sh:class ex:C fails once and every case has exactly one
    // result.
    const CompiledShapes shapes = compiled_with_ex(
        std::string("ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:class ex:C ; sh:severity ") +
        c.severity + " .");
    rdf::Dataset data = trig("ex:a ex:p ex:b .");
    Options options = default_options();
    options.allow_infos = c.allow_infos;
    options.allow_warnings = c.allow_warnings;
    const ValidationOutcome outcome = validated(shapes, data, options);

    EXPECT_EQ(outcome.conforms, c.conforms);
    // An excused result is still reported, and the report states the same conformance.
    ASSERT_EQ(fixtures::results_of(outcome.report).size(), 1u);
    const std::vector<rdf::Term> reports = fixtures::objects_of(
        outcome.report, fixtures::results_of(outcome.report).front(), iri("sh:resultSeverity"));
    EXPECT_EQ(reports, std::vector<rdf::Term>{iri(c.severity)});
    // The text writes the flag capitalised, as True or False.
    const std::string conforms_text = c.conforms ? "True" : "False";
    EXPECT_TRUE(outcome.text.starts_with("Validation Report\nConforms: " + conforms_text +
                                         "\nResults (1):\n"))
        << outcome.text;
    // Only sh:Violation results are titled Constraint Violation; every other severity, a custom
    // one included, gets Validation Result.
    const std::string label =
        std::string(c.severity) == "sh:Violation" ? "Constraint Violation" : "Validation Result";
    EXPECT_NE(outcome.text.find(label + " in ClassConstraintComponent"), std::string::npos);
    EXPECT_NE(outcome.text.find(std::string("\tSeverity: ") + c.severity_line + "\n"),
              std::string::npos);
    // Scans every quad for sh:conforms and checks that its object is the xsd:boolean literal
    // matching the expected outcome; if there were several such quads, the last one seen would
    // decide.
    bool conforms_triple = false;
    outcome.report.for_each({}, [&](const rdf::QuadIds& q) {
      const rdf::QuadView v = outcome.report.quad(q);
      if (rdf::Term(v.predicate) == iri("sh:conforms")) {
        conforms_triple =
            rdf::Term(v.object) == fixtures::typed(c.conforms ? "true" : "false", "xsd:boolean");
      }
    });
    EXPECT_TRUE(conforms_triple) << fixtures::dump(outcome.report);
  }
}

// Two shapes walked Z then A (sh:order, against their index order): Z with two failing focus
// nodes, A with one.
TEST(Conformance, AbortOnFirstStopsOnlyAtAResultThatBreaksConformance) {
  struct Case {
    const char* z_severity;
    const char* a_severity;
    bool allow_warnings;
    bool abort_on_first;
    std::multiset<std::string> focus;
    bool conforms;
  };
  // With abort on, the first case keeps both of Z's results but never reaches A, so the walk stops
  // after the shape whose result broke conformance, not at that single result. In the fifth case
  // nothing breaks conformance, so A is walked and the run conforms.
  const Case cases[] = {
      {"sh:Violation", "sh:Violation", false, true, {"ex:z1", "ex:z2"}, false},
      {"sh:Violation", "sh:Violation", false, false, {"ex:z1", "ex:z2", "ex:a1"}, false},
      // An excused first result never ends the walk: A's violation still decides.
      {"sh:Warning", "sh:Violation", true, true, {"ex:z1", "ex:z2", "ex:a1"}, false},
      {"sh:Warning", "sh:Violation", false, true, {"ex:z1", "ex:z2"}, false},
      {"sh:Warning", "sh:Info", true, true, {"ex:z1", "ex:z2", "ex:a1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.z_severity) + " then " + c.a_severity);
    const CompiledShapes shapes = compiled_with_ex(
        std::string("ex:Z a sh:NodeShape ; sh:order 1 ; sh:targetNode ex:z1, ex:z2 ;"
                    " sh:class ex:C ; sh:severity ") +
        c.z_severity +
        " .\n"
        "ex:A a sh:NodeShape ; sh:order 2 ; sh:targetNode ex:a1 ; sh:class ex:C ;"
        " sh:severity " +
        c.a_severity + " .");
    // Empty data: no target node has a type, so ex:z1, ex:z2 and ex:a1 each fail sh:class once.
    rdf::Dataset data;
    Options options = default_options();
    options.allow_warnings = c.allow_warnings;
    options.abort_on_first = c.abort_on_first;
    const ValidationOutcome outcome = validated(shapes, data, options);
    EXPECT_EQ(focus_nodes_of(outcome.report), c.focus);
    EXPECT_EQ(outcome.conforms, c.conforms);
    // The Results count in the text matches the number of results the report kept.
    EXPECT_NE(outcome.text.find("Results (" + std::to_string(c.focus.size()) + "):\n"),
              std::string::npos);
  }
}

TEST(ValidationRun, ConformingDataHasAReportOfTwoTriples) {
  const CompiledShapes shapes = compiled_with_ex(
      "ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:minCount 1 ; sh:datatype xsd:integer .");
  // ex:a is an ex:C with one integer ex:p, so the property shape is satisfied.
  rdf::Dataset data = trig("ex:a a ex:C ; ex:p 1 .");
  const ValidationOutcome outcome = validated(shapes, data);
  EXPECT_TRUE(outcome.conforms);
  // A conforming report holds only the report node, its type and sh:conforms true, and its text
  // has no Results line.
  EXPECT_TRUE(
      fixtures::same_quads(outcome.report, trig("[] a sh:ValidationReport ; sh:conforms true .")));
  EXPECT_EQ(outcome.text, "Validation Report\nConforms: True\n");
  EXPECT_TRUE(outcome.warnings.empty());
}

// Z is walked first and its result collected first; the blocks are still ordered by their whole
// text, which here first differs at the source shape.
TEST(ValidationRun, ReportTextBlocksAreSortedByTheirWholeText) {
  // Z carries its own sh:message, which replaces the default message text; A falls back to the
  // component name and the focus node, as the expected Message lines show.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:Z a sh:PropertyShape ; sh:order 1 ; sh:targetNode ex:b ; sh:path ex:p ;"
      "  sh:datatype xsd:integer ; sh:message \"zed\" .\n"
      "ex:A a sh:PropertyShape ; sh:order 2 ; sh:targetNode ex:a ; sh:path ex:p ;"
      "  sh:datatype xsd:integer .");
  rdf::Dataset data = trig("ex:a ex:p \"x\" . ex:b ex:p \"y\"@en .");
  const ValidationOutcome outcome = validated(shapes, data);
  EXPECT_EQ(outcome.text,
            "Validation Report\n"
            "Conforms: False\n"
            "Results (2):\n"
            "Constraint Violation in DatatypeConstraintComponent "
            "(http://www.w3.org/ns/shacl#DatatypeConstraintComponent):\n"
            "\tSeverity: sh:Violation\n"
            "\tSource Shape: ex:A\n"
            "\tFocus Node: ex:a\n"
            "\tValue Node: \"x\"\n"
            "\tResult Path: ex:p\n"
            "\tMessage: DatatypeConstraintComponent violated at ex:a\n"
            "Constraint Violation in DatatypeConstraintComponent "
            "(http://www.w3.org/ns/shacl#DatatypeConstraintComponent):\n"
            "\tSeverity: sh:Violation\n"
            "\tSource Shape: ex:Z\n"
            "\tFocus Node: ex:b\n"
            "\tValue Node: \"y\"@en\n"
            "\tResult Path: ex:p\n"
            "\tMessage: zed\n");
}

// The focus node lies in a named graph only; its description in the text comes from the data's
// default graph as passed, not from the union the run validated.
TEST(ValidationRun, NamedGraphDataIsValidatedAsTheUnion) {
  // _:n is an ex:C only in graph ex:g and has no ex:p, so it gives the one result; ex:k has ex:p 1
  // and passes.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:S a sh:NodeShape ; sh:targetClass ex:C ; sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:minCount 1 .");
  rdf::Dataset data =
      trig("_:n ex:label \"plain\" .\n ex:g { _:n a ex:C . ex:k a ex:C ; ex:p 1 . }");
  // A copy taken before the run, to show afterwards that validation left the data unchanged.
  const rdf::Dataset before = data;
  const ValidationOutcome outcome = validated(shapes, data);
  EXPECT_FALSE(outcome.conforms);
  EXPECT_EQ(fixtures::results_of(outcome.report).size(), 1u);
  EXPECT_NE(outcome.text.find("\tFocus Node: [ ex:label \"plain\" ]\n"), std::string::npos)
      << outcome.text;
  // The caller's data keeps its graphs: the union was a copy.
  EXPECT_TRUE(fixtures::same_quads(data, before));
}

TEST(ValidationRun, UseShapesNamingAPropertyShapeWalksOnlyThatShape) {
  const CompiledShapes shapes = compiled_with_ex(
      "ex:N a sh:NodeShape ; sh:targetNode ex:a ; sh:property ex:P ; sh:class ex:C .\n"
      "ex:P a sh:PropertyShape ; sh:targetNode ex:b ; sh:path ex:p ; sh:minCount 1 .");
  rdf::Dataset data;
  Options options = default_options();
  // Naming ex:P selects that shape on its own, with its own target ex:b; its use inside ex:N is
  // not walked, so ex:a gets no result.
  options.use_shapes = {iri("ex:P")};
  const ValidationOutcome outcome = validated(shapes, data, options);
  EXPECT_EQ(focus_nodes_of(outcome.report), std::multiset<std::string>{"ex:b"});
  options.use_shapes = {};
  // With no selection every shape runs: ex:a fails ex:N's sh:class and, through sh:property ex:P,
  // its minCount, while ex:P's own target ex:b fails once more.
  EXPECT_EQ(focus_nodes_of(validated(shapes, data, options).report),
            (std::multiset<std::string>{"ex:a", "ex:a", "ex:b"}));
}

TEST(ValidationRun, DeactivatedShapesAreNotWalked) {
  // Without sh:deactivated this shape would fail on ex:a, which has no type; deactivated, it lets
  // the run conform.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:class ex:C ; sh:deactivated true .");
  rdf::Dataset data;
  EXPECT_TRUE(validated(shapes, data).conforms);
}

TEST(ValidationRun, Refusals) {
  MatchAllowance matching;
  struct Case {
    const char* name;
    std::uint64_t max_rule_iterations;
    std::uint64_t max_validation_depth;
    Error::Kind kind;
    const char* message;
  };
  // Zero rule passes is refused as Invalid input, while zero depth is a Runtime error carrying the
  // too-deep message.
  const Case cases[] = {
      {"no rule pass", 0, 50, Error::Kind::Invalid, "max_rule_iterations must be positive"},
      {"no depth", 1, 0, Error::Kind::Runtime, "Validation path too deep!\n"},
  };
  // The shapes have no rules: the rule phase runs all the same.
  const CompiledShapes shapes = compiled_with_ex("ex:S a sh:NodeShape ; sh:targetNode ex:a .");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rdf::Dataset data;
    Options options = default_options();
    options.max_rule_iterations = c.max_rule_iterations;
    options.max_validation_depth = c.max_validation_depth;
    auto outcome = execute::validate(shapes, data, options, matching);
    // ASSERT ends this case before error() is read on a successful outcome.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), c.kind);
    EXPECT_EQ(outcome.error().message(), c.message);
  }
}

// The rule phase comes first: what a rule infers is validated, and the caller's data keeps it.
TEST(ValidationRun, RulesRunBeforeValidationAndTheirTriplesStayInTheData) {
  // The TripleRule adds ex:p 1 to each ex:C target; if the rule phase did not run first,
  // sh:minCount 1 would fail on ex:a.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:S a sh:NodeShape ; sh:targetClass ex:C ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ;"
      "            sh:object 1 ] ;\n"
      "  sh:property [ sh:path ex:p ; sh:minCount 1 ] .");
  rdf::Dataset data = trig("ex:a a ex:C .");
  const ValidationOutcome outcome = validated(shapes, data);
  EXPECT_TRUE(outcome.conforms) << outcome.text;
  // The inferred triple is written into the caller's data, which validated receives by non-const
  // reference.
  EXPECT_TRUE(fixtures::same_quads(data, trig("ex:a a ex:C ; ex:p 1 .")));
}

// A recursive condition shape warns during the rule phase, a recursive validated shape during the
// walk; the run returns the rule phase's warnings first.
TEST(ValidationRun, WarningsOfTheRulePhaseComeFirst) {
  // ex:R and ex:A each name themselves through sh:node; ex:R is reached only as the condition of
  // ex:Z's rule, and ex:A through its target ex:a.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:R a sh:NodeShape ; sh:node ex:R .\n"
      "ex:A a sh:NodeShape ; sh:targetNode ex:a ; sh:node ex:A .\n"
      "ex:Z a sh:NodeShape ; sh:targetNode ex:a ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object 1 ;"
      "            sh:condition ex:R ] .");
  rdf::Dataset data;
  const ValidationOutcome outcome = validated(shapes, data);
  const std::string prefix =
      "Warning, A Recursive Shape was detected executing a recursive validation sequence 6 levels "
      "deep. Backing out.\n";
  // One warning per recursive shape, each naming its shape first in the path text; the recursion
  // backs out and the run still conforms.
  ASSERT_EQ(outcome.warnings.size(), 2u);
  EXPECT_TRUE(outcome.warnings[0].starts_with(prefix + "<http://example.org/R> -> "))
      << outcome.warnings[0];
  EXPECT_TRUE(outcome.warnings[1].starts_with(prefix + "<http://example.org/A> -> "))
      << outcome.warnings[1];
  EXPECT_TRUE(outcome.conforms);
}

}  // namespace
}  // namespace engine
