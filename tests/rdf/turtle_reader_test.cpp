/*
 * Reads Turtle, TriG and N3 text through read_lines and read_error and checks the N-Quads lines,
 * the reported prefixes, or the exact located messages. The tests cover prefix redefinition,
 * literal forms, base resolution, blank node labels, named graphs, the nesting bound, the IRIs
 * that prefixed names build, and syntax errors. A message locates a single character by its column
 * and a token by a span of columns.
 */
#include <string>

#include <gtest/gtest.h>

#include "read_support.hpp"

namespace rdf {
namespace {

using testing::read_error;
using testing::read_lines;

// ex is declared twice and reported once with its last namespace; the triple after the
// redefinition uses that namespace. Both the @prefix and the PREFIX spellings are read.
TEST(TurtleReader, ReportsEachPrefixOnceWithItsLastNamespace) {
  auto read = read_lines(
      "@prefix ex: <http://one/> .\nPREFIX a: <http://a/>\n@prefix ex: <http://two/> .\n"
      "ex:s a:p ex:o .",
      Syntax::Turtle);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->prefixes, (Prefixes{{"ex", "http://two/"}, {"a", "http://a/"}}));
  EXPECT_EQ(read->lines, std::vector<std::string>{"<http://two/s> <http://a/p> <http://two/o> ."});
}

// Only the explicit xsd:string is dropped. Other datatypes stay even when the form does not fit
// them, as with "abc" as integer. Numbers keep their spelling: 1.0 is a decimal, -05 an integer
// with its zero, 1e3 a double. The tag EN-gb keeps its case.
TEST(TurtleReader, KeepsLexicalFormsAndDropsOnlyExplicitXsdString) {
  auto read = read_lines(
      "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
      "<http://a/s> <http://a/p> \"x\"^^xsd:string, \"abc\"^^xsd:integer, 1.0, -05, 1e3, true,"
      " \"t\"@EN-gb .",
      Syntax::Turtle);
  ASSERT_TRUE(read) << read.error();
  const std::string x = "<http://a/s> <http://a/p> ";
  const std::string xsd = "^^<http://www.w3.org/2001/XMLSchema#";
  EXPECT_EQ(read->lines, (std::vector<std::string>{
                             x + "\"x\" .",
                             x + "\"abc\"" + xsd + "integer> .",
                             x + "\"1.0\"" + xsd + "decimal> .",
                             x + "\"-05\"" + xsd + "integer> .",
                             x + "\"1e3\"" + xsd + "double> .",
                             x + "\"true\"" + xsd + "boolean> .",
                             x + "\"t\"@EN-gb .",
                         }));
}

TEST(TurtleReader, ResolvesAgainstTheOptionBaseAndBaseDirectives) {
  ReaderOptions options;
  options.base = "http://host/dir/doc";
  auto read =
      read_lines("<s> <#p> <../o> .\n@base <sub/> .\n<s> <p> <> .", Syntax::Turtle, options);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (std::vector<std::string>{
                             "<http://host/dir/s> <http://host/dir/doc#p> <http://host/o> .",
                             "<http://host/dir/sub/s> <http://host/dir/sub/p> "
                             "<http://host/dir/sub/> .",
                         }));
  // Without a base option, <s> cannot resolve; the span from column 1 to 4 covers the token "<s>".
  EXPECT_EQ(read_error("<s> <http://a/p> <http://a/o> .", Syntax::Turtle),
            "Parser error at line 1 between columns 1 and 4: invalid IRI <s>: No base IRI to "
            "resolve the relative IRI <s> against");
}

// The brackets and the one-element list each add a node, giving four statements in all; the list's
// first element is the document's own _:b0.
TEST(TurtleReader, GivesAnonymousNodesFreshLabelsApartFromTheDocumentLabels) {
  auto read = read_lines("_:b0 <http://a/p> [ <http://a/q> ( _:b0 ) ] .", Syntax::Turtle);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->lines.size(), 4u);
  // The property list's node, the list cell and the document's _:b0 are three nodes.
  std::set<std::string> labels;
  for (const std::string& line : read->lines) {
    // Each label runs up to the next space, and every label in these lines is followed by one.
    for (std::size_t at = line.find("_:"); at != std::string::npos; at = line.find("_:", at + 1)) {
      labels.insert(line.substr(at, line.find(' ', at) - at));
    }
  }
  EXPECT_EQ(labels.size(), 3u);
  EXPECT_TRUE(labels.contains("_:b0"));
}

// The labels of anonymous nodes follow from the text alone, and skip every prefix the text spells
// out, however many it spells out.
TEST(TurtleReader, LabelsAnonymousNodesTheSameWayInEveryRead) {
  const std::string plain = "<http://a/s> <http://a/p> [ <http://a/q> 1 ] .";
  const auto first = read_lines(plain, Syntax::Turtle);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->lines, read_lines(plain, Syntax::Turtle)->lines);
  EXPECT_EQ(first->lines.back(), "<http://a/s> <http://a/p> _:n0000000000000000_0 .");

  // This text spells out the runs 0000000000000001, 0000000000000000 and, inside a string literal,
  // 0000000000000002, so the fresh node takes 0000000000000003.
  std::string crowded = "_:n0000000000000001_0 <http://a/p> _:n0000000000000000_0 .\n";
  crowded += "<http://a/s> <http://a/p> [ <http://a/q> \"n0000000000000002\" ] .";
  const auto read = read_lines(crowded, Syntax::Turtle);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines.back(), "<http://a/s> <http://a/p> _:n0000000000000003_0 .");
}

// A quad in a named graph carries the graph as a fourth term; the block without a name gives a
// plain triple.
TEST(TriGReader, KeepsOrRefusesNamedGraphs) {
  std::string_view text =
      "<http://a/g> { <http://a/s> <http://a/p> <http://a/o> }\n"
      "{ <http://a/s> <http://a/p> <http://a/o2> }";
  auto read = read_lines(text, Syntax::TriG);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (std::vector<std::string>{
                             "<http://a/s> <http://a/p> <http://a/o> <http://a/g> .",
                             "<http://a/s> <http://a/p> <http://a/o2> .",
                         }));
  // With keep_named_graphs false, only the named block is refused; a block without a name still
  // reads.
  ReaderOptions refuse;
  refuse.keep_named_graphs = false;
  EXPECT_EQ(read_error(text, Syntax::TriG, refuse), "Named graphs are not allowed");
  EXPECT_TRUE(read_lines("{ <http://a/s> <http://a/p> <http://a/o> }", Syntax::TriG, refuse));
}

TEST(TurtleReader, BoundsNestingDepthWithAnError) {
  for (std::string_view open : {"[ <http://a/p> ", "( "}) {
    std::string deep = "<http://a/s> <http://a/p> ";
    for (int i = 0; i < 100000; ++i) deep += open;
    EXPECT_EQ(read_error(deep, Syntax::Turtle).find("Parser error at line 1 column "), 0u);
    EXPECT_NE(read_error(deep, Syntax::Turtle).find(": nesting deeper than 1000 levels"),
              std::string::npos);
  }
  std::string fine = "<http://a/s> <http://a/p> ";
  for (int i = 0; i < 500; ++i) fine += "[ <http://a/p> ";
  fine += "1" + std::string(500, ']') + " .";
  EXPECT_TRUE(read_lines(fine, Syntax::Turtle));
}

// A prefixed name stands for its namespace and local name joined, and that text must be an IRI.
TEST(TurtleReader, ChecksTheIriAPrefixedNameMakes) {
  constexpr testing::BadInput kCases[] = {
      {"@prefix e: <http://example:> .\ne:s <http://a/p> <http://a/o> .",
       "Parser error at line 2 between columns 1 and 4: invalid IRI <http://example:s>: Invalid "
       "IRI character 's' in the authority at position 16"},
      {"@prefix e: <http://a/#> .\n<http://a/s> <http://a/p> e:x\\#y .",
       "Parser error at line 2 between columns 27 and 33: invalid IRI <http://a/#x#y>: Invalid "
       "IRI character '#' at position 12"},
      {"@prefix e: <http://a/> .\n<http://a/s> <http://a/p> e:x\\%zz .",
       "Parser error at line 2 between columns 27 and 34: invalid IRI <http://a/x%zz>: Invalid "
       "IRI percent encoding at position 11"},
      {"@prefix e: <http://a/> .\n<http://a/s> <http://a/p> e:x\xEF\xBF\xB0 .",
       "Parser error at line 2 between columns 27 and 31: invalid IRI <http://a/x\xEF\xBF\xB0>: "
       "Invalid IRI character U+FFF0 at position 11"},
  };
  // The same messages come from the TriG and N3 readers.
  testing::expect_errors(kCases, Syntax::Turtle);
  testing::expect_errors(kCases, Syntax::TriG);
  testing::expect_errors(kCases, Syntax::N3);

  auto read = read_lines(
      "@prefix e: <http://ex> .\n@prefix f: <http://a/#> .\ne:ample.org f:Z\xC3\xBCrich f:a\\?b .",
      Syntax::Turtle);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, std::vector<std::string>{
                             "<http://example.org> <http://a/#Z\xC3\xBCrich> <http://a/#a?b> ."});
}

TEST(TurtleReader, RejectsBadInputWithLocatedMessages) {
  constexpr testing::BadInput kCases[] = {
      {"ex:s <http://a/p> <http://a/o> .",
       "Parser error at line 1 between columns 1 and 4: undefined prefix 'ex'"},
      {"<http://a/s> <http://a/p> <http://a/o>",
       "Parser error at line 1 column 39: expected '.', found the end of the input"},
      {"<http://a/s> <http://a/p> .",
       "Parser error at line 1 column 27: expected an object, "
       "found '.'"},
      {"<http://a/s> <http://a/p> \"\"\"a\nb",
       "Parser error between line 1 column 27 and line 2 column 2: unterminated string"},
      {"@prefix ex <http://a/> .", "Parser error at line 1 column 11: expected ':', found U+0020"},
      {"@keywords a .",
       "Parser error at line 1 column 1: expected a directive or a triple, "
       "found '@'"},
      {"<http://a/s> <http://a/p> ( 1 2 .",
       "Parser error at line 1 column 33: expected an "
       "object, found '.'"},
      {"<http://a/s> <http://a/p> [ <http://a/q> 1 .",
       "Parser error at line 1 column 44: expected ']', found '.'"},
      {"\"lit\" <http://a/p> <http://a/o> .",
       "Parser error at line 1 column 1: expected a subject, found '\"'"},
      {"<http://a/s> <http://a/p> <http://a/o> } .",
       "Parser error at line 1 column 40: expected '.', found '}'"},
      {"<http://a/s> <http://a/p> ex:a\\b .",
       "Parser error at line 1 between columns 27 and 30: undefined prefix 'ex'"},
  };
  testing::expect_errors(kCases, Syntax::Turtle);
  // Plain Turtle has no graph blocks, so the brace after the first IRI sits where a predicate must
  // be.
  EXPECT_EQ(read_error("<http://a/g> { <http://a/s> <http://a/p> <http://a/o> }", Syntax::Turtle),
            "Parser error at line 1 column 14: expected a predicate, found '{'");
  EXPECT_EQ(read_error("{ <http://a/g> { } }", Syntax::TriG),
            "Parser error at line 1 column 16: expected a predicate, found '{'");
}

}  // namespace
}  // namespace rdf
