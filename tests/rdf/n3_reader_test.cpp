/*
 * Checks the N3 reader. It covers formulae read as graphs named by blank nodes, the shorthand
 * forms (=, <=, is ... of, has, ! and ^ paths), the document namespace for the empty prefix and a
 * redeclared prefix. It also covers refusal of what an RDF dataset cannot hold and the nesting
 * bound. Generated blank labels are compared only after numbered_blanks renames them.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "read_support.hpp"

namespace rdf {
namespace {

using testing::read_error;
using testing::read_lines;

// Replaces each generated blank-node label by _:1, _:2, ... in order of appearance.
std::vector<std::string> numbered_blanks(std::vector<std::string> lines) {
  // Each generated label maps to one number, so the same label keeps the same number throughout.
  std::map<std::string, std::string> names;
  for (std::string& line : lines) {
    // A label runs from "_:" to the next space. For example, "_:x9 _:x3 _:x9" becomes "_:1 _:2
    // _:1", because try_emplace only hands out a number the first time it sees a label.
    for (std::size_t at = line.find("_:"); at != std::string::npos; at = line.find("_:", at + 1)) {
      std::size_t end = line.find(' ', at);
      std::string label = line.substr(at, end - at);
      auto [it, added] = names.try_emplace(label, "_:" + std::to_string(names.size() + 1));
      line.replace(at, end - at, it->second);
    }
  }
  return lines;
}

TEST(N3Reader, ReadsFormulaeAsGraphsNamedByBlankNodes) {
  // The first formula becomes graph _:1 and the second becomes graph _:2. The empty formula {}
  // comes out as the boolean true. "= :b" becomes owl:sameAs, "<= :c" becomes log:isImpliedBy, "is
  // :p of :d" makes d the subject, and "has" keeps a as the subject. In the path, ! adds f g _:3
  // and ^ adds _:4 h _:3, and _:4 is then the subject of ":i :j".
  auto read = read_lines(
      "@prefix : <http://a/> .\n"
      "{ :x :p :y } => { :x :q {} } .\n"
      ":a = :b ; <= :c ; is :p of :d ; has :r :e .\n"
      ":f!:g^:h :i :j .",
      Syntax::N3);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(numbered_blanks(read->lines),
            (std::vector<std::string>{
                "<http://a/x> <http://a/p> <http://a/y> _:1 .",
                "<http://a/x> <http://a/q> \"true\"^^<http://www.w3.org/2001/XMLSchema#boolean> "
                "_:2 .",
                "_:1 <http://www.w3.org/2000/10/swap/log#implies> _:2 .",
                "<http://a/a> <http://www.w3.org/2002/07/owl#sameAs> <http://a/b> .",
                "<http://a/a> <http://www.w3.org/2000/10/swap/log#isImpliedBy> <http://a/c> .",
                "<http://a/d> <http://a/p> <http://a/a> .",
                "<http://a/a> <http://a/r> <http://a/e> .",
                "<http://a/f> <http://a/g> _:3 .",
                "_:4 <http://a/h> _:3 .",
                "_:4 <http://a/i> <http://a/j> .",
            }));
}

TEST(N3Reader, GivesTheEmptyPrefixTheDocumentNamespace) {
  ReaderOptions options;
  options.base = "http://doc/x.n3";
  auto read = read_lines(":s :p :o .", Syntax::N3, options);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, std::vector<std::string>{
                             "<http://doc/x.n3#s> <http://doc/x.n3#p> <http://doc/x.n3#o> ."});
}

TEST(N3Reader, ReportsARedeclaredPrefixOnceWithItsLastNamespace) {
  auto read =
      read_lines("@prefix p: <http://a/> .\n@prefix p: <http://b/> .\np:s p:p p:o .", Syntax::N3);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->prefixes, (Prefixes{{"p", "http://b/"}}));
  EXPECT_EQ(read->lines, std::vector<std::string>{"<http://b/s> <http://b/p> <http://b/o> ."});
}

TEST(N3Reader, RefusesWhatAnRdfDatasetCannotHold) {
  // Each construct is refused at a located column rather than dropped. @keywords gets its own
  // unsupported message.
  constexpr testing::BadInput kCases[] = {
      {"<http://a/s> <http://a/p> ?x .",
       "Parser error at line 1 column 27: N3 variables cannot be represented in an RDF dataset"},
      {"@forAll <http://a/x> .",
       "Parser error at line 1 column 1: N3 quantifiers cannot be represented in an RDF dataset"},
      {"@keywords a .", "Parser error at line 1 column 1: N3 @keywords is not supported"},
      {"\"x\" <http://a/p> <http://a/o> .",
       "Parser error at line 1 column 30: a literal cannot be the subject of an RDF triple"},
      {"<http://a/s> [] <http://a/o> .",
       "Parser error at line 1 column 29: the predicate of an RDF triple must be an IRI"},
  };
  testing::expect_errors(kCases, Syntax::N3);
  ReaderOptions refuse;
  refuse.keep_named_graphs = false;
  // A formula as the object becomes a named graph, so it is refused when named graphs are not
  // kept.
  EXPECT_EQ(
      read_error("<http://a/s> <http://a/p> { <http://a/s> <http://a/p> 1 } .", Syntax::N3, refuse),
      "Named graphs are not allowed");
}

TEST(N3Reader, BoundsFormulaAndPathNestingWithAnError) {
  // Each opener is repeated 50000 times. Only the message part is checked, because the column
  // where the bound is reached differs between openers.
  for (std::string_view open : {"{ ", "[ is <http://a/p> of ", "<http://a/s>!( "}) {
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += open;
    EXPECT_NE(read_error(deep, Syntax::N3).find(": nesting deeper than 1000 levels"),
              std::string::npos)
        << open;
  }
}

}  // namespace
}  // namespace rdf
