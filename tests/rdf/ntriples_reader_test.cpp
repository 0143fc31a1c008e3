/*
 * Checks the N-Triples and N-Quads readers. It covers escape decoding and the canonical line each
 * term is written back as, graph names in N-Quads and their refusal on request, error messages
 * located at a column or between two columns, refusal of relative IRIs (the empty one included) in
 * every position, and a base option that has no effect.
 */
#include <gtest/gtest.h>

#include "read_support.hpp"

namespace rdf {
namespace {

using testing::read_error;
using testing::read_lines;

TEST(NTriplesReader, ReadsTermFormsAndEscapes) {
  auto read = read_lines(
      "<http://a/s> <http://a/p> \"x\\u00E9\\n\\\"\" .\n"
      "_:b1 <http://a/p> \"chat\"@en-US . # comment\r\n"
      "<http://a/s><http://a/p>\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>.\n"
      "<http://a/s> <http://a/p> \"s\"^^<http://www.w3.org/2001/XMLSchema#string> .\n"
      "<http://a/\\u00E9> <http://a/p> _:b1.x .",
      Syntax::NTriples);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (std::vector<std::string>{
                             "<http://a/s> <http://a/p> \"x\xC3\xA9\\n\\\"\" .",
                             "_:b1 <http://a/p> \"chat\"@en-US .",
                             "<http://a/s> <http://a/p> "
                             "\"1\"^^<http://www.w3.org/2001/XMLSchema#integer> .",
                             "<http://a/s> <http://a/p> \"s\" .",
                             "<http://a/\xC3\xA9> <http://a/p> _:b1.x .",
                         }));
  // N-Triples has no prefix declarations, so none are reported.
  EXPECT_TRUE(read->prefixes.empty());
}

TEST(NQuadsReader, ReadsGraphNamesAndRefusesThemWhenAsked) {
  std::string_view text =
      "<http://a/s> <http://a/p> <http://a/o> <http://a/g> .\n"
      "<http://a/s> <http://a/p> <http://a/o> _:g .\n"
      "<http://a/s> <http://a/p> <http://a/o> .\n";
  // The third line has no fourth term, so its statement goes to the default graph.
  auto read = read_lines(text, Syntax::NQuads);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines[0], "<http://a/s> <http://a/p> <http://a/o> <http://a/g> .");
  EXPECT_EQ(read->lines[1], "<http://a/s> <http://a/p> <http://a/o> _:g .");
  EXPECT_EQ(read->lines[2], "<http://a/s> <http://a/p> <http://a/o> .");
  ReaderOptions refuse;
  refuse.keep_named_graphs = false;
  // One graph name is enough for keep_named_graphs false to refuse the whole input.
  EXPECT_EQ(read_error(text, Syntax::NQuads, refuse), "Named graphs are not allowed");
  // Read as N-Triples, the same text fails at the fourth term, column 40, where a '.' was
  // expected.
  EXPECT_EQ(read_error(text, Syntax::NTriples),
            "Parser error at line 1 column 40: expected '.', found '<'");
}

TEST(NTriplesReader, RejectsBadInputWithLocatedMessages) {
  // A problem with one character gives a single column; a token gives the span "between columns a
  // and b". For example, <s> spans columns 1 and 4, and the unterminated string spans from its
  // quote at 27 to the end of the input.
  constexpr testing::BadInput kCases[] = {
      {"<s> <http://a/p> <http://a/o> .",
       "Parser error at line 1 between columns 1 and 4: invalid IRI <s>: No scheme found in an "
       "absolute IRI"},
      {"<http://a/s> <http://a/p> <http://a/o> .\n  <http://a/s> <http://a/p> .",
       "Parser error at line 2 column 29: expected an object, found '.'"},
      {"<http://a/s> <http://a/p> \"abc .",
       "Parser error at line 1 between columns 27 and 33: unterminated string"},
      {"<http://a/s> <http://a/p> \"a\nb\" .",
       "Parser error at line 1 between columns 27 and 29: line break in a string"},
      {"<http://a/s> <http://a/p> \"a\\q\" .",
       "Parser error at line 1 between columns 29 and 31: invalid escape sequence"},
      {"<http://a/s> <http://a/p> \"\\uD800\" .",
       "Parser error at line 1 between columns 28 and 34: escape sequence is not a Unicode scalar "
       "value"},
      {"<http://a/s> <http://a/p> <http://a/o> . <http://a/s> <http://a/p> <http://a/o> .",
       "Parser error at line 1 column 42: expected the end of the line, found '<'"},
      {"<http://a/s> <http://a/p> <http://a/o>",
       "Parser error at line 1 column 39: expected '.', "
       "found the end of the input"},
      {"<http://a/s> <http://a/p> \"x\"@ .",
       "Parser error at line 1 column 31: expected a language tag, found U+0020"},
      {"<http://a/s> <http://a/p> \"x\xFF\" .", "Parser error at line 1 column 29: invalid UTF-8"},
      {"<http://a/s> <http://a/p> \"x\" . # \xC3",
       "Parser error at line 1 column 35: invalid UTF-8"},
      {"_:a <http://a/p> _:.b .",
       "Parser error at line 1 column 20: expected a blank node "
       "label, found '.'"},
      {"\"x\" <http://a/p> <http://a/o> .",
       "Parser error at line 1 column 1: expected a subject, found '\"'"},
      {"<http://a/s> _:p <http://a/o> .",
       "Parser error at line 1 column 14: expected a predicate IRI, found '_'"},
      {"<http://a/s> <http://a/p> <http://a/o\n> .",
       "Parser error at line 1 between columns 27 and 38: line break in an IRI"},
      {"<http://a/s> <http://a/p> <http://a/\\u0020> .",
       "Parser error at line 1 between columns 27 and 44: invalid IRI <http://a/ >: Invalid IRI "
       "character U+0020 at position 10"},
  };
  testing::expect_errors(kCases, Syntax::NTriples);
}

TEST(NTriplesReader, RefusesTheEmptyRelativeIriInEveryPosition) {
  // The empty IRI <> is refused as subject, predicate, object and datatype, with the same message
  // as any other relative IRI.
  constexpr testing::BadInput kCases[] = {
      {"<> <http://a/p> <http://a/o> .",
       "Parser error at line 1 between columns 1 and 3: invalid IRI <>: No scheme found in an "
       "absolute IRI"},
      {"<http://a/s> <> <http://a/o> .",
       "Parser error at line 1 between columns 14 and 16: invalid IRI <>: No scheme found in an "
       "absolute IRI"},
      {"<http://a/s> <http://a/p> <> .",
       "Parser error at line 1 between columns 27 and 29: invalid IRI <>: No scheme found in an "
       "absolute IRI"},
      {"<http://a/s> <http://a/p> \"x\"^^<> .",
       "Parser error at line 1 between columns 32 and 34: invalid IRI <>: No scheme found in an "
       "absolute IRI"},
  };
  testing::expect_errors(kCases, Syntax::NTriples);
  // N-Quads shares these positions and adds the graph position, which is checked separately below.
  testing::expect_errors(kCases, Syntax::NQuads);
  constexpr testing::BadInput kGraph[] = {
      {"<http://a/s> <http://a/p> <http://a/o> <> .",
       "Parser error at line 1 between columns 40 and 42: invalid IRI <>: No scheme found in an "
       "absolute IRI"},
  };
  testing::expect_errors(kGraph, Syntax::NQuads);
}

TEST(NTriplesReader, IgnoresTheBase) {
  // The base is set here only to show that it is not used: <x> is still refused as an IRI without
  // a scheme.
  ReaderOptions options;
  options.base = "http://base/";
  EXPECT_EQ(read_error("<x> <http://a/p> <http://a/o> .", Syntax::NTriples, options),
            "Parser error at line 1 between columns 1 and 4: invalid IRI <x>: No scheme found in "
            "an absolute IRI");
}

}  // namespace
}  // namespace rdf
