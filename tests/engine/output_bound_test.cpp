// The bound on what one call puts out, over whole validations and expansions: it counts exactly
// the triples of the report and the bytes of its text and warnings, and it stops the inputs whose
// output grows much faster than they do, as the output grows.
#include "engine/output_bound.hpp"

#include <cstdint>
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

std::string triples_error(std::uint64_t limit) {
  return "Validation report too large: its graph would exceed " + std::to_string(limit) +
         " triples";
}

std::string text_error(std::uint64_t limit) {
  return "Validation report too large: its text and warnings would exceed " +
         std::to_string(limit) + " bytes";
}

std::string validation_outcome(const CompiledShapes& shapes, const rdf::Dataset& data,
                               OutputLimits limits) {
  rdf::Dataset copy = data;
  MatchAllowance matching;
  auto outcome = execute::validate(shapes, copy, default_options(), matching, limits);
  if (!outcome) return outcome.error().display();
  std::string text = outcome->text;
  for (const std::string& warning : outcome->warnings) text += warning;
  return text;
}

// Reports with each kind of part, validated with limits at exactly the size of their output:
// they are given whole; one triple or one byte less and the call fails.
TEST(OutputBound, CountsExactlyWhatTheReportAndTheWarningsHold) {
  const struct {
    const char* name;
    const char* shapes;
    const char* data;
  } cases[] = {
      {"no result", "ex:S sh:targetNode ex:a ; sh:nodeKind sh:IRI .", ""},
      {"one result", "ex:S sh:targetNode ex:a ; sh:class ex:C .", ""},
      {"details indented two levels",
       "ex:S sh:targetNode ex:a ; sh:node ex:N . ex:N sh:node ex:M . ex:M sh:class ex:C .", ""},
      {"a detail's message whose carriage returns its indentation drops",
       "ex:S sh:targetNode ex:a ; sh:node ex:N .\n"
       "ex:N sh:class ex:C ; sh:message \"one\\r\\ntwo\\r\\r\\n\" .",
       ""},
      {"blank nodes copied into the report and described in its text",
       "ex:S sh:targetSubjectsOf rdf:first ;\n"
       "  sh:property [ sh:path rdf:first ; sh:datatype xsd:integer ] .",
       "ex:a ex:list ( \"m0\" \"m1\" \"m2\" ) ."},
      {"warnings of the rule phase and of the validation",
       "ex:R a sh:NodeShape ; sh:node ex:R .\n"
       "ex:A a sh:NodeShape ; sh:targetNode ex:a ; sh:node ex:A ; sh:class ex:C .\n"
       "ex:Z a sh:NodeShape ; sh:targetNode ex:a ;\n"
       "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object 1 ;"
       "            sh:condition ex:R ] .",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledShapes shapes = compiled_with_ex(c.shapes);
    const rdf::Dataset data = trig(c.data);
    rdf::Dataset copy = data;
    const ValidationOutcome whole = fixtures::validated(shapes, copy);
    const std::uint64_t triples = whole.report.size();
    std::string text = whole.text;
    for (const std::string& warning : whole.warnings) text += warning;
    const std::uint64_t bytes = text.size();

    EXPECT_EQ(validation_outcome(shapes, data, {.triples = triples, .text_bytes = bytes}), text);
    EXPECT_EQ(validation_outcome(shapes, data, {.triples = triples - 1, .text_bytes = bytes}),
              triples_error(triples - 1));
    EXPECT_EQ(validation_outcome(shapes, data, {.triples = triples, .text_bytes = bytes - 1}),
              text_error(bytes - 1));
  }
}

// `ex:S0 sh:node ex:T0, ex:U0`, each of those `sh:node ex:S1`, and so on; the last shape fails.
// One result whose details reach the last shape along 2^n paths.
std::string node_diamond(int n) {
  std::string shapes = "ex:S0 sh:targetNode ex:a .\n";
  for (int i = 0; i < n; ++i) {
    const std::string level = std::to_string(i), next = std::to_string(i + 1);
    shapes += "ex:S" + level + " sh:node ex:T" + level + ", ex:U" + level + " .\n";
    shapes += "ex:T" + level + " sh:node ex:S" + next + " .\n";
    shapes += "ex:U" + level + " sh:node ex:S" + next + " .\n";
  }
  return shapes + "ex:S" + std::to_string(n) + " sh:class ex:C .\n";
}

// A failing value that is the root of `_:b0`, each `_:bi` pointing to `_:bi+1` by three
// predicates: the text repeats the last node 3^depth times.
std::string blank_node_dag(int depth) {
  std::string data = "ex:a ex:v _:b0 .\n";
  for (int i = 0; i < depth; ++i) {
    const std::string next = "_:b" + std::to_string(i + 1);
    data += "_:b" + std::to_string(i) + " ex:p0 " + next + " ; ex:p1 " + next + " ; ex:p2 " + next +
            " .\n";
  }
  return data;
}

// Focus nodes that each walk a chain of shapes into a repetition: every focus node adds a
// warning as long as the chain.
std::string recursion_at_the_end_of_a_chain(int length) {
  std::string shapes = "ex:S0 sh:targetClass ex:C .\n";
  for (int i = 0; i < length; ++i) {
    shapes += "ex:S" + std::to_string(i) + " sh:node ex:S" + std::to_string(i + 1) + " .\n";
  }
  const std::string last = "ex:S" + std::to_string(length);
  return shapes + last + " sh:node " + last + " .\n";
}

std::string list_of_literals(int members) {
  std::string data = "ex:a ex:list (";
  for (int i = 0; i < members; ++i) data += " \"m" + std::to_string(i) + "\"";
  return data + " ) .";
}

std::string instances(int count) {
  std::string data;
  for (int i = 0; i < count; ++i) data += "ex:f" + std::to_string(i) + " a ex:C .\n";
  return data;
}

// The inputs whose output grows exponentially or quadratically end in the bound's error, at
// limits small enough to show it quickly.
TEST(OutputBound, OutputGrowingFasterThanItsInputEndsInTheError) {
  const struct {
    const char* name;
    std::string shapes;
    std::string data;
    OutputLimits limits;
    std::string error;
  } cases[] = {
      {"details of a diamond of sh:node references",
       node_diamond(24),
       "",
       {.triples = 100'000},
       triples_error(100'000)},
      {"the text of a value that is the root of a blank-node DAG",
       "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:v ; sh:datatype xsd:integer ] .",
       blank_node_dag(20),
       {.text_bytes = 1'000'000},
       text_error(1'000'000)},
      {"copies of the rest of a list for each of its failing cells",
       "ex:S sh:targetSubjectsOf rdf:first ;\n"
       "  sh:property [ sh:path rdf:first ; sh:datatype xsd:integer ] .",
       list_of_literals(400),
       {.triples = 10'000},
       triples_error(10'000)},
      {"a warning as long as its path for every focus node",
       recursion_at_the_end_of_a_chain(40),
       instances(200),
       {.text_bytes = 100'000},
       text_error(100'000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledShapes shapes = compiled_with_ex(c.shapes);
    EXPECT_EQ(validation_outcome(shapes, trig(c.data), c.limits), c.error);
  }
}

// An expansion returns its warnings as its messages, and they are bounded alike.
TEST(OutputBound, TheMessagesOfAnExpansionAreBounded) {
  const CompiledShapes shapes = compiled_with_ex(
      "ex:R a sh:NodeShape ; sh:node ex:R .\n"
      "ex:Z a sh:NodeShape ; sh:targetClass ex:C ;\n"
      "  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:q ; sh:object 1 ;"
      "            sh:condition ex:R ] .");
  const rdf::Dataset data = trig(instances(3));
  rdf::Dataset copy = data;
  MatchAllowance matching;
  const std::vector<std::string> messages =
      execute::expand_rules(shapes, copy, default_options(), matching).value();
  ASSERT_EQ(messages.size(), 3u);
  std::uint64_t bytes = 0;
  for (const std::string& message : messages) bytes += message.size();
  for (const std::uint64_t limit : {bytes, bytes - 1}) {
    SCOPED_TRACE(limit);
    copy = data;
    auto expanded =
        execute::expand_rules(shapes, copy, default_options(), matching, {.text_bytes = limit});
    EXPECT_EQ(expanded ? "ok" : expanded.error().display(),
              limit == bytes ? "ok" : text_error(limit));
  }
}

}  // namespace
}  // namespace engine
