/*
 * Parses SHACL paths written in Turtle into engine Paths and checks the SPARQL property path each
 * one converts to, printed as SSE text. Sequences and alternatives of three members come out as
 * left-nested pairs, so (a b c) becomes (seq (seq a b) c). A sequence with no members must make
 * sparql() return an error, not crash.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/graph/lookups.hpp"
#include "engine/path/path.hpp"
#include "graph_fixtures.hpp"
#include "query/printer.hpp"

namespace engine {
namespace {

using fixtures::term;
using fixtures::trig;

// Wraps the Turtle as the sh:path of ex:S, takes that single value and parses it with a fresh
// PathChain; the double dereference needs the lookup to have succeeded and found a node.
Path path_of(const std::string& path_turtle) {
  const rdf::Dataset shapes = trig("ex:S sh:path " + path_turtle + " .");
  PathChain chain;
  auto parsed = Path::parse(shapes, **graph::one(shapes, term("ex:S"), "path"), chain);
  EXPECT_TRUE(parsed) << parsed.error().display();
  // value() throws on a failure, which ends the test instead of reading an empty result.
  return Path::from(std::move(parsed).value());
}

TEST(PathSparql, EveryForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"ex:p", "<http://example.org/p>"},
      {"[ sh:inversePath ex:p ]", "(inv <http://example.org/p>)"},
      {"[ sh:zeroOrMorePath ex:p ]", "(path* <http://example.org/p>)"},
      {"[ sh:oneOrMorePath ex:p ]", "(path+ <http://example.org/p>)"},
      {"[ sh:zeroOrOnePath ex:p ]", "(path? <http://example.org/p>)"},
      {"(ex:a ex:b ex:c)",
       "(seq (seq <http://example.org/a> <http://example.org/b>) <http://example.org/c>)"},
      {"[ sh:alternativePath (ex:a [ sh:inversePath ex:b ] ex:c) ]",
       "(alt (alt <http://example.org/a> (inv <http://example.org/b>)) <http://example.org/c>)"},
      {"([ sh:zeroOrMorePath (ex:a ex:b) ] [ sh:alternativePath (ex:c ex:d) ])",
       "(seq (path* (seq <http://example.org/a> <http://example.org/b>)) "
       "(alt <http://example.org/c> <http://example.org/d>))"},
  };
  for (const auto& [turtle, expected] : cases) {
    // A failed conversion stops the case, and the failure names the Turtle that produced it.
    auto converted = path_of(turtle).sparql();
    ASSERT_TRUE(converted) << turtle;
    EXPECT_EQ(query::to_sse(*converted), expected) << turtle;
  }
}

TEST(PathSparql, AMemberlessSequenceIsAnErrorNotACrash) {
  // Parsing refuses sequences of fewer than two members, so the empty Sequence is built directly
  // to reach the converter's own check, which must report it through the Result.
  auto converted = Path(Path::Sequence{}).sparql();
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().message(), "Compiled paths have at least two members");
}

}  // namespace
}  // namespace engine
