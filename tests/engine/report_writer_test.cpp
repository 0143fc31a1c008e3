/*
 * Tests what the validation report says. This covers the default message for each constraint
 * component and the fallback text when a component has no matching constraint. It also covers
 * shape messages, the indented text blocks of nested details, the header naming a component, and
 * keeping data and shapes blank nodes apart. The last two tests run deep detail chains on a small
 * stack. Most cases compile shapes with compiled_with_ex, run validated on a dataset and read back
 * the report's results and messages. The others build Violation values by hand and pass them to
 * ResultWriter::write with a Display, ReportClones and an OutputBound.
 */
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/result_writer.hpp"
#include "engine/execute/validation_run.hpp"
#include "small_stack.hpp"
#include "validation_run_fixtures.hpp"

namespace engine {
namespace {

using fixtures::compiled_with_ex;
using fixtures::iri;
using fixtures::trig;
using fixtures::validated;

struct MessageCase {
  // Shown in the scoped trace to identify a failing case.
  const char* name;
  const char* shapes;  // a shape ex:S whose focus node is ex:a
  const char* data;
  // A multiset, since one run can give the same message for several results.
  std::multiset<std::string> messages;  // of every result and detail
};

// Messages are chosen per component; each row's shape gives no sh:message of its own.
TEST(ReportMessages, DefaultMessageOfEveryComponent) {
  // Lists of classes, shapes and nots are printed sorted, and each result repeats the list. For
  // example, two sh:class values give two results, each saying "(ex:C, ex:D)" though ex:D was
  // written first. sh:node adds the nested result's message as a detail. Length messages show the
  // bound as a literal, adding "= 5" when the lexical form "05" is not canonical. Components
  // without a dedicated text say "<name> violated at <focus>".
  const MessageCase cases[] = {
      {"class",
       "ex:S sh:targetNode ex:a ; sh:class ex:C .",
       "",
       {"Value does not have class ex:C"}},
      {"classes",
       "ex:S sh:targetNode ex:a ; sh:class ex:D, ex:C .",
       "",
       {"Value class is not in classes (ex:C, ex:D)",
        "Value class is not in classes (ex:C, ex:D)"}},
      {"node",
       "ex:S sh:targetNode ex:a ; sh:node ex:N . ex:N sh:class ex:C .",
       "",
       {"Value does not conform to Shape 'ex:N'. See details for more information.",
        "Value does not have class ex:C"}},
      {"nodes",
       "ex:S sh:targetNode ex:a ; sh:node ex:N, ex:M . ex:N sh:class ex:C . ex:M sh:class ex:D .",
       "",
       {"Value must conform to every Shape in ('ex:M', 'ex:N')",
        "Value must conform to every Shape in ('ex:M', 'ex:N')", "Value does not have class ex:C",
        "Value does not have class ex:D"}},
      {"not",
       "ex:S sh:targetNode ex:a ; sh:not ex:N . ex:N sh:nodeKind sh:IRI .",
       "",
       {"Node ex:a must not conform to shape ex:N"}},
      {"nots",
       "ex:S sh:targetNode ex:a ; sh:not ex:N, ex:M . ex:N sh:nodeKind sh:IRI ."
       " ex:M sh:nodeKind sh:IRI .",
       "",
       {"Node ex:a must not conform to shape ex:M, ex:N",
        "Node ex:a must not conform to shape ex:M, ex:N"}},
      {"pattern",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:pattern \"^z\" .",
       "ex:a ex:p \"abc\" .",
       {"Value does not match pattern '^z'"}},
      {"min count",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:minCount 2 .",
       "ex:a ex:p 1 .",
       {"Less than 2 values on ex:a->ex:p"}},
      {"max count",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:maxCount 1 .",
       "ex:a ex:p 1, 2 .",
       {"More than 1 values on ex:a->ex:p"}},
      {"min length",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:minLength 5 .",
       "ex:a ex:p \"abc\" .",
       {"String length not >= Literal(\"5\", datatype=xsd:integer)"}},
      {"max length written with a leading zero",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:maxLength \"05\"^^xsd:integer .",
       "ex:a ex:p \"abcdefg\" .",
       {"String length not <= Literal(\"05\" = 5, datatype=xsd:integer)"}},
      {"qualified minimum",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:qualifiedValueShape ex:Q ;"
       " sh:qualifiedMinCount 2 . ex:Q sh:class ex:C .",
       "ex:a ex:p ex:b .",
       {"Focus node does not conform to shape MinCount 2: ex:Q"}},
      {"qualified maximum",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:qualifiedValueShape ex:Q ;"
       " sh:qualifiedMinCount 0 ; sh:qualifiedMaxCount 0 . ex:Q sh:nodeKind sh:IRI .",
       "ex:a ex:p ex:b .",
       {"Focus node does not conform to shape MinCount 0 MaxCount 0: ex:Q"}},
      {"datatype",
       "ex:S sh:targetNode ex:a ; sh:datatype xsd:string .",
       "",
       {"DatatypeConstraintComponent violated at ex:a"}},
      {"node kind",
       "ex:S sh:targetNode ex:a ; sh:nodeKind sh:Literal .",
       "",
       {"NodeKindConstraintComponent violated at ex:a"}},
      {"min inclusive",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:minInclusive 5 .",
       "ex:a ex:p 1 .",
       {"MinInclusiveConstraintComponent violated at ex:a"}},
      {"min exclusive",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:minExclusive 5 .",
       "ex:a ex:p 5 .",
       {"MinExclusiveConstraintComponent violated at ex:a"}},
      {"max inclusive",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:maxInclusive 5 .",
       "ex:a ex:p 6 .",
       {"MaxInclusiveConstraintComponent violated at ex:a"}},
      {"max exclusive",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:maxExclusive 5 .",
       "ex:a ex:p 5 .",
       {"MaxExclusiveConstraintComponent violated at ex:a"}},
      {"language in",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:languageIn ( \"en\" ) .",
       "ex:a ex:p \"x\"@fr .",
       {"LanguageInConstraintComponent violated at ex:a"}},
      {"unique language",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:uniqueLang true .",
       "ex:a ex:p \"x\"@en, \"y\"@en .",
       {"UniqueLangConstraintComponent violated at ex:a"}},
      {"equals",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:equals ex:q .",
       "ex:a ex:p 1 .",
       {"EqualsConstraintComponent violated at ex:a"}},
      {"disjoint",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:disjoint ex:q .",
       "ex:a ex:p 1 ; ex:q 1 .",
       {"DisjointConstraintComponent violated at ex:a"}},
      {"less than",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:lessThan ex:q .",
       "ex:a ex:p 2 ; ex:q 1 .",
       {"LessThanConstraintComponent violated at ex:a"}},
      {"less than or equals",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:lessThanOrEquals ex:q .",
       "ex:a ex:p 2 ; ex:q 1 .",
       {"LessThanOrEqualsConstraintComponent violated at ex:a"}},
      {"and",
       "ex:S sh:targetNode ex:a ; sh:and ( ex:N ) . ex:N sh:class ex:C .",
       "",
       {"AndConstraintComponent violated at ex:a"}},
      {"or",
       "ex:S sh:targetNode ex:a ; sh:or ( ex:N ) . ex:N sh:class ex:C .",
       "",
       {"OrConstraintComponent violated at ex:a"}},
      {"xone",
       "ex:S sh:targetNode ex:a ; sh:xone ( ex:N ex:M ) . ex:N sh:nodeKind sh:IRI ."
       " ex:M sh:nodeKind sh:IRI .",
       "",
       {"XoneConstraintComponent violated at ex:a"}},
      {"has value",
       "ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:hasValue 1 .",
       "",
       {"HasValueConstraintComponent violated at ex:a"}},
      {"in",
       "ex:S sh:targetNode ex:a ; sh:in ( ex:b ) .",
       "",
       {"InConstraintComponent violated at ex:a"}},
      {"closed",
       "ex:S sh:targetNode ex:a ; sh:closed true .",
       "ex:a ex:p 1 .",
       {"ClosedConstraintComponent violated at ex:a"}},
      {"expression",
       "ex:S sh:targetNode ex:a ; sh:expression false .",
       "",
       {"ExpressionConstraintComponent violated at ex:a"}},
      {"sparql",
       "ex:S sh:targetNode ex:a ; sh:sparql [ sh:select \"SELECT $this WHERE { }\" ] .",
       "",
       {"SPARQLConstraintComponent violated at ex:a"}},
      // A component outside the SHACL namespace is named by its whole IRI.
      {"own component",
       "ex:Own a sh:ConstraintComponent ; sh:parameter [ sh:path ex:own ] ;"
       "  sh:validator [ a sh:SPARQLAskValidator ; sh:ask \"ASK { FILTER (false) }\" ] .\n"
       "ex:S sh:targetNode ex:a ; ex:own true .",
       "",
       {"http://example.org/Own violated at ex:a"}},
  };
  // Each case compiles its own shapes and validates its own data; the outcome's text is printed on
  // a mismatch.
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledShapes shapes = compiled_with_ex(c.shapes);
    rdf::Dataset data = trig(c.data);
    const ValidationOutcome outcome = validated(shapes, data);
    EXPECT_EQ(fixtures::messages_of(outcome.report), c.messages) << outcome.text;
  }
}

// The message lookup never trusts the component to match the shape's constraints: a count,
// length or qualified component without such a constraint, and a component it has no row for,
// get the generic text.
TEST(ReportMessages, ComponentsWithoutTheirConstraintGetTheGenericText) {
  // The shape has no constraints, so any component given to the writer finds no bound or value to
  // put in its message.
  const CompiledShapes shapes = compiled_with_ex("ex:S a sh:NodeShape ; sh:targetNode ex:a .");
  const rdf::Dataset data = trig("ex:a ex:p 1 .");
  // Count, length and qualified components would read their bound from the shape; here they have
  // none and fall back to the generic text. So do an unknown sh: component and one outside the
  // SHACL namespace, which is named by its whole IRI.
  const std::pair<std::string, std::string> cases[] = {
      {"sh:MinCountConstraintComponent", "MinCountConstraintComponent violated at ex:a"},
      {"sh:MaxLengthConstraintComponent", "MaxLengthConstraintComponent violated at ex:a"},
      {"sh:QualifiedMinCountConstraintComponent",
       "QualifiedMinCountConstraintComponent violated at ex:a"},
      {"sh:SomeFutureConstraintComponent", "SomeFutureConstraintComponent violated at ex:a"},
      {"urn:x:Component", "urn:x:Component violated at ex:a"},
  };
  OutputBound output;
  // Both namespace maps bind ex so the focus prints as ex:a; the same OutputBound is handed to the
  // clones and the writer.
  const Display display{.shapes_namespaces = {{"ex", std::string(fixtures::kEx)}},
                        .data_namespaces = {{"ex", std::string(fixtures::kEx)}},
                        .data = data,
                        .shapes = shapes.shapes_graph(),
                        .output = output};
  for (const auto& [component, message] : cases) {
    SCOPED_TRACE(component);
    const Violation violation{
        .focus = iri("ex:a"), .component = iri(component).value(), .shape = 0};
    rdf::Dataset report;
    std::string text;
    graph::ReportClones clones(output);
    // The result's triples go into report under the blank root _:r, while its plain-text block is
    // appended to text.
    auto written = execute::ResultWriter(shapes, report, data, clones, display, output)
                       .write(fixtures::blank("r"), "result", violation, text);
    ASSERT_TRUE(written) << written.error().display();
    EXPECT_EQ(fixtures::messages_of(report), std::multiset<std::string>{message});
    // The text block carries the same message on a tab-indented line.
    EXPECT_NE(text.find("\tMessage: " + message + "\n"), std::string::npos) << text;
  }
}

TEST(ReportMessages, ShapeMessagesKeepTheirTagsAndAreSortedByTheirTermText) {
  // Two language-tagged sh:message literals replace the default class message.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:S sh:targetNode ex:a ; sh:class ex:C ; sh:message \"hello\"@en, \"hallo\"@de .");
  rdf::Dataset data;
  const ValidationOutcome outcome = validated(shapes, data);
  const std::vector<rdf::Term> results = fixtures::results_of(outcome.report);
  ASSERT_EQ(results.size(), 1u);
  std::vector<rdf::Term> messages =
      fixtures::objects_of(outcome.report, results.front(), iri("sh:resultMessage"));
  // Sorting by N-Triples text puts "hallo"@de before "hello"@en, the same order the text block
  // lists them in.
  std::ranges::sort(messages, {}, [](const rdf::Term& t) { return rdf::to_ntriples(t); });
  EXPECT_EQ(messages,
            (std::vector{fixtures::tagged("hallo", "de"), fixtures::tagged("hello", "en")}));
  EXPECT_TRUE(outcome.text.ends_with("\tMessage: hallo\n\tMessage: hello\n")) << outcome.text;
}

// Details nest as sh:detail results and as blocks indented two tabs a level.
TEST(ReportText, DetailsAreIndentedBlocks) {
  // Three shapes are chained by sh:node, and only the innermost class constraint has severity
  // Info.
  const CompiledShapes shapes = compiled_with_ex(
      "ex:S sh:targetNode ex:a ; sh:node ex:N .\n"
      "ex:N sh:node ex:M .\n"
      "ex:M sh:class ex:C ; sh:severity sh:Info .");
  rdf::Dataset data;
  const ValidationOutcome outcome = validated(shapes, data);
  const std::string node =
      "NodeConstraintComponent (http://www.w3.org/ns/shacl#NodeConstraintComponent)";
  // The innermost result has severity Info, so its header reads "Validation Result" rather than
  // "Constraint Violation". Each nested header sits two tabs deeper than its parent's, and its
  // fields sit one tab deeper than its header.
  EXPECT_EQ(
      outcome.text,
      "Validation Report\n"
      "Conforms: False\n"
      "Results (1):\n"
      "Constraint Violation in " +
          node +
          ":\n"
          "\tSeverity: sh:Violation\n"
          "\tSource Shape: ex:S\n"
          "\tFocus Node: ex:a\n"
          "\tValue Node: ex:a\n"
          "\tMessage: Value does not conform to Shape 'ex:N'. See details for more information.\n"
          "\tDetails:\n"
          "\t\tConstraint Violation in " +
          node +
          ":\n"
          "\t\t\tSeverity: sh:Violation\n"
          "\t\t\tSource Shape: ex:N\n"
          "\t\t\tFocus Node: ex:a\n"
          "\t\t\tValue Node: ex:a\n"
          "\t\t\tMessage: Value does not conform to Shape 'ex:M'. See details for more "
          "information.\n"
          "\t\t\tDetails:\n"
          "\t\t\t\tValidation Result in ClassConstraintComponent "
          "(http://www.w3.org/ns/shacl#ClassConstraintComponent):\n"
          "\t\t\t\t\tSeverity: sh:Info\n"
          "\t\t\t\t\tSource Shape: ex:M\n"
          "\t\t\t\t\tFocus Node: ex:a\n"
          "\t\t\t\t\tValue Node: ex:a\n"
          "\t\t\t\t\tMessage: Value does not have class ex:C\n");
  // Two links, from ex:S's result to ex:N's and from ex:N's to ex:M's, give two sh:detail triples.
  std::size_t details = 0;
  const auto detail = outcome.report.find(iri("sh:detail"));
  ASSERT_TRUE(detail);
  outcome.report.for_each({.p = *detail}, [&](const rdf::QuadIds&) { ++details; });
  EXPECT_EQ(details, 2u);
}

TEST(ReportText, QualifiedCountsAndOwnComponentsInTheBlockHeader) {
  struct Case {
    const char* shapes;
    const char* header;
  };
  // A qualified result's header names QualifiedValueShapeConstraintComponent but shows the
  // QualifiedMinCount IRI in parentheses. A component of the shapes' own shows its whole IRI in
  // both places.
  const Case cases[] = {
      {"ex:S sh:targetNode ex:a ; sh:path ex:p ; sh:qualifiedValueShape ex:Q ;"
       " sh:qualifiedMinCount 1 . ex:Q sh:class ex:C .",
       "Constraint Violation in QualifiedValueShapeConstraintComponent "
       "(http://www.w3.org/ns/shacl#QualifiedMinCountConstraintComponent):\n"},
      {"ex:Own a sh:ConstraintComponent ; sh:parameter [ sh:path ex:own ] ;"
       "  sh:validator [ a sh:SPARQLAskValidator ; sh:ask \"ASK { FILTER (false) }\" ] .\n"
       "ex:S sh:targetNode ex:a ; ex:own true .",
       "Constraint Violation in http://example.org/Own (http://example.org/Own):\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const CompiledShapes shapes = compiled_with_ex(c.shapes);
    rdf::Dataset data;
    const ValidationOutcome outcome = validated(shapes, data);
    // "Results (1):" must be followed directly by the header, so the header checked is the first
    // block's.
    EXPECT_NE(outcome.text.find(std::string("Results (1):\n") + c.header), std::string::npos)
        << outcome.text;
  }
}

// The triples reachable from a node through blank objects, in the default graph and, for a
// source dataset, every graph: the node's description as the report copies it.
rdf::Dataset description(const rdf::Dataset& dataset, const rdf::Term& root) {
  // Walks depth-first: queue is used as a stack, taking from the back.
  rdf::Dataset out;
  std::vector<rdf::Term> queue{root};
  std::set<std::string> seen;
  while (!queue.empty()) {
    const rdf::Term node = queue.back();
    queue.pop_back();
    // Nodes are keyed by their N-Triples text, so a blank-node cycle is walked only once.
    if (!seen.insert(rdf::to_ntriples(node)).second) continue;
    const auto id = dataset.find(node);
    if (!id) continue;
    // With only the subject fixed, triples of every graph match, and each is stored in the default
    // graph.
    dataset.for_each({.s = *id}, [&](const rdf::QuadIds& q) {
      const rdf::QuadView v = dataset.quad(q);
      out.insert(rdf::QuadView{v.subject, v.predicate, v.object, std::nullopt});
      if (v.object.is_blank()) queue.emplace_back(v.object);
    });
  }
  return out;
}

// Both documents label their blank nodes from _:b0, as most writers do. Every blank node a result
// refers to must reach its own source's description in the report, never a mix of the two.
TEST(ReportBlankNodes, DataAndShapesNodesWithOneLabelStayTwoNodes) {
  // The shape _:b0 targets ex:C. Its property _:b1 requires the inverse ex:p values to be IRIs,
  // and its SPARQL constraint _:b3 selects every ex:C member as a violation.
  const CompiledShapes shapes = compiled_with_ex(
      "_:b0 a sh:NodeShape ; sh:targetClass ex:C ; sh:property _:b1 ; sh:sparql _:b3 ;"
      "  sh:message \"node\" .\n"
      "_:b1 sh:path _:b2 ; sh:nodeKind sh:IRI ; sh:message \"kind\" .\n"
      "_:b2 sh:inversePath ex:p .\n"
      "_:b3 sh:select \"SELECT $this WHERE { $this a <http://example.org/C> }\" .");
  // _:b0 and _:b2 are in ex:C, and their inverse ex:p values _:b1 and _:b3 are blank. So each
  // focus gets a property result and a SPARQL result, four in all.
  rdf::Dataset data = trig(
      "_:b0 a ex:C ; ex:name \"zero\" .\n"
      "_:b2 a ex:C ; ex:name \"two\" .\n"
      "_:b1 ex:p _:b0 ; ex:name \"one\" .\n"
      "_:b3 ex:p _:b2 ; ex:name \"three\" .");
  const ValidationOutcome outcome = validated(shapes, data);
  const std::vector<rdf::Term> results = fixtures::results_of(outcome.report);
  ASSERT_EQ(results.size(), 4u) << outcome.text;

  struct Reference {
    const char* predicate;
    const rdf::Dataset& source;
    // The report relabels blank nodes, so a reference is matched by the shape of its description,
    // not by its label.
    std::vector<const char*> candidates;  // the source nodes it may stand for
  };
  const Reference references[] = {
      {"sh:focusNode", data, {"_:b0", "_:b2"}},
      {"sh:value", data, {"_:b0", "_:b1", "_:b2", "_:b3"}},
      {"sh:sourceShape", shapes.shapes_graph(), {"_:b0", "_:b1"}},
      {"sh:resultPath", shapes.shapes_graph(), {"_:b2"}},
      {"sh:sourceConstraint", shapes.shapes_graph(), {"_:b3"}},
  };
  std::size_t checked = 0;
  for (const rdf::Term& result : results) {
    for (const Reference& reference : references) {
      for (const rdf::Term& node :
           fixtures::objects_of(outcome.report, result, iri(reference.predicate))) {
        SCOPED_TRACE(std::string(reference.predicate) + " " + rdf::to_ntriples(node));
        ASSERT_TRUE(node.is_blank());
        // Each reference's description in the report is compared by isomorphism with the
        // description of each candidate in its own source.
        const rdf::Dataset in_report = description(outcome.report, node);
        const bool matches = std::ranges::any_of(reference.candidates, [&](const char* label) {
          return rdf::testing::Isomorphism::equal(
              fixtures::quads(in_report),
              fixtures::quads(description(reference.source, fixtures::term(label))));
        });
        EXPECT_TRUE(matches) << fixtures::dump(in_report);
        ++checked;
      }
    }
  }
  // Each result: focus, value, source shape, and a path or a source constraint.
  EXPECT_EQ(checked, 16u);
}

// A chain of sh:node shapes nests one detail per shape. However deep the evaluation could go on
// the thread's stack, writing the report must not need more of it. The chain is about as deep as
// the evaluation reaches on this stack in the sanitized build.
TEST(ReportText, DeepDetailChainsAreWrittenWithinTheStack) {
  MatchAllowance matching;
  // Shapes S0 to S299 each point at the next by sh:node, and S299 requires class ex:C, so ex:a
  // fails only at the end, under 299 levels of details.
  constexpr int kShapes = 300;
  std::string text = "ex:S0 sh:targetNode ex:a .\n";
  for (int i = 0; i + 1 < kShapes; ++i) {
    text += "ex:S" + std::to_string(i) + " sh:node ex:S" + std::to_string(i + 1) + " .\n";
  }
  text += "ex:S" + std::to_string(kShapes - 1) + " sh:class ex:C .";
  const CompiledShapes shapes = compiled_with_ex(text);
  fixtures::run_on_small_stack(
      [&] {
        rdf::Dataset data;
        Options options = fixtures::default_options();
        // The depth option is raised so that only stack depth can stop the evaluation.
        options.max_validation_depth = 1'000'000;
        auto outcome = execute::validate(shapes, data, options, matching);
        // If the evaluation gives up, the test accepts that, and checks only that the message
        // names the path starting at ex:S0.
        if (!outcome) {
          // Only the evaluation may give up here, naming the path it took.
          EXPECT_TRUE(outcome.error().message().starts_with(
              "Validation path too deep!\n<http://example.org/S0> -> NodeConstraintComponent"))
              << outcome.error().message().substr(0, 200);
          return;
        }
        // One result for ex:a; its 299 nesting levels put the innermost fields at 2 × 299 + 1 =
        // 599 tabs.
        EXPECT_EQ(fixtures::results_of(outcome->report).size(), 1u);
        // The innermost block sits under two tabs per level.
        const std::string innermost =
            std::string(2 * (kShapes - 1) + 1, '\t') + "Message: Value does not have class ex:C\n";
        EXPECT_TRUE(outcome->text.ends_with(innermost));
      },
      1024 * 1024);
}

// Details built by hand may nest deeper than any evaluation would; the writer then refuses
// rather than overflow the thread's stack.
TEST(ReportText, DetailsDeeperThanTheStackEndInAnError) {
  const CompiledShapes shapes = compiled_with_ex("ex:S sh:targetNode ex:a ; sh:class ex:C .");
  // The innermost class violation is wrapped 5000 times in node violations, each moving the chain
  // so far into its new parent's details.
  Violation chain{.focus = iri("a"),
                  .component = std::string(rdf::vocab::kSh) + "ClassConstraintComponent",
                  .shape = 0};
  for (int level = 0; level < 5000; ++level) {
    Violation parent{.focus = iri("a"),
                     .component = std::string(rdf::vocab::kSh) + "NodeConstraintComponent",
                     .shape = 0};
    parent.details = Details({std::move(chain)});
    chain = std::move(parent);
  }
  fixtures::run_on_small_stack([&] {
    rdf::Dataset data;
    rdf::Dataset report;
    OutputBound output;
    graph::ReportClones clones(output);
    const Display display{.data = data, .shapes = shapes.shapes_graph(), .output = output};
    std::string text;
    auto written = execute::ResultWriter(shapes, report, data, clones, display, output)
                       .write(iri("report"), "result", chain, text);
    // Instead of recursing 5000 levels on the small stack, the writer must stop with a Runtime
    // error.
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), Error::Kind::Runtime);
    EXPECT_EQ(written.error().message(),
              "Validation path too deep!\nResult details nest deeper than the thread's stack "
              "allows");
  });
}

}  // namespace
}  // namespace engine
