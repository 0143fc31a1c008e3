/*
 * Tests the RDF readers and the N-Quads serializer. parse takes a single graph and refuses named
 * graphs, while parse_dataset keeps them. parse_store_snapshot gives untagged strings the explicit
 * xsd:string form, and serialize writes quad lines that parse_dataset reads back. The errors
 * checked are Invalid, with messages that name their source.
 */
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"

namespace engine::graph {
namespace {

using rdf::Syntax;

// Compares datasets through a set of serialized lines, so the tests ignore the serializer's line
// order. value() throws if serialization fails.
std::set<std::string> lines_of(const rdf::Dataset& dataset) {
  std::set<std::string> lines;
  std::istringstream in(serialize(dataset).value());
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

constexpr std::string_view kTrigWithNamedGraph =
    "@prefix e: <http://e/> .\n"
    "e:s e:p \"default\" .\n"
    "e:g { e:s e:p \"named\" . }\n";

// The same TriG text fails under parse, which allows no named graphs, yet parse_dataset keeps the
// ex:g triple as a quad.
TEST(Parse, RefusesNamedGraphsWhereDatasetKeepsThem) {
  auto refused = parse(kTrigWithNamedGraph, Syntax::TriG, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), Error::Kind::Invalid);
  EXPECT_TRUE(refused.error().display().starts_with("RDF parse error: "));
  EXPECT_NE(refused.error().display().find("Named graphs are not allowed"), std::string::npos);

  auto kept = parse_dataset(kTrigWithNamedGraph, Syntax::TriG, std::nullopt);
  ASSERT_TRUE(kept.has_value()) << kept.error().display();
  EXPECT_EQ(lines_of(*kept), (std::set<std::string>{
                                 R"(<http://e/s> <http://e/p> "default" .)",
                                 R"(<http://e/s> <http://e/p> "named" <http://e/g> .)",
                             }));
}

TEST(Parse, SyntaxErrorsAreInvalidWithTheLocatedReaderMessage) {
  auto failed = parse_dataset("<http://e/s> <http://e/p> .\n", Syntax::Turtle, std::nullopt);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), Error::Kind::Invalid);
  EXPECT_TRUE(failed.error().display().starts_with("RDF parse error: Parser error at line 1"))
      << failed.error().display();
}

// Turtle resolves <s> against the base, and an invalid base fails even when the document uses only
// absolute IRIs. N-Triples and N-Quads accept the same invalid base.
TEST(Parse, BaseIsCheckedAndUsedOnlyBySyntaxesThatResolveAgainstIt) {
  auto resolved = parse("<s> <p> <o> .", Syntax::Turtle, "http://e/dir/");
  ASSERT_TRUE(resolved.has_value()) << resolved.error().display();
  EXPECT_EQ(lines_of(*resolved),
            std::set<std::string>{"<http://e/dir/s> <http://e/dir/p> <http://e/dir/o> ."});

  auto bad = parse("<http://e/s> <http://e/p> <http://e/o> .", Syntax::Turtle, "not an iri");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), Error::Kind::Invalid);
  EXPECT_TRUE(bad.error().display().starts_with("Invalid base IRI: ")) << bad.error().display();

  for (Syntax line_based : {Syntax::NTriples, Syntax::NQuads}) {
    auto ignored = parse("<http://e/s> <http://e/p> <http://e/o> .\n", line_based, "not an iri");
    EXPECT_TRUE(ignored.has_value()) << ignored.error().display();
  }
}

// The plain "x" and the explicit xsd:string "x" become one quad, so four input lines give three.
// The language-tagged and integer literals pass through unchanged.
TEST(ParseStoreSnapshot, EveryUntaggedStringLiteralTakesTheExplicitForm) {
  auto snapshot = parse_store_snapshot(
      "<http://e/s> <http://e/p> \"x\" .\n"
      "<http://e/s> <http://e/p> \"x\"^^<http://www.w3.org/2001/XMLSchema#string> .\n"
      "<http://e/s> <http://e/p> \"x\"@en <http://e/g> .\n"
      "<http://e/s> <http://e/p> \"1\"^^<http://www.w3.org/2001/XMLSchema#integer> .\n");
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().display();
  EXPECT_EQ(lines_of(*snapshot),
            (std::set<std::string>{
                R"(<http://e/s> <http://e/p> "x"^^<http://www.w3.org/2001/XMLSchema#string> .)",
                R"(<http://e/s> <http://e/p> "x"@en <http://e/g> .)",
                R"(<http://e/s> <http://e/p> "1"^^<http://www.w3.org/2001/XMLSchema#integer> .)",
            }));
}

// parse_dataset goes the other way, reading an explicit xsd:string as the simple literal.
TEST(ParseDataset, ReadsExplicitXsdStringAsTheSimpleForm) {
  auto data = parse_dataset(
      "<http://e/s> <http://e/p> \"x\"^^<http://www.w3.org/2001/XMLSchema#string> .\n",
      Syntax::NTriples, std::nullopt);
  ASSERT_TRUE(data.has_value()) << data.error().display();
  EXPECT_EQ(lines_of(*data), std::set<std::string>{R"(<http://e/s> <http://e/p> "x" .)"});
}

// The input mixes escapes, a language tag, an integer, a nested blank node, and a blank label
// shared with a named graph. Re-reading the serialized text as N-Quads must give the same size and
// the same serialized lines.
TEST(Serialize, ReadsBackToTheSameDataset) {
  auto original = parse_dataset(
      "@prefix e: <http://e/> .\n"
      "e:s e:p \"tab\\t quote\\\" back\\\\ nl\\n \\u00e9 \\U0001F600\", \"x\"@en-GB, 42, [ e:q _:b "
      "] .\n"
      "e:g { _:b e:p \"in graph\" . }\n",
      Syntax::TriG, std::nullopt);
  ASSERT_TRUE(original.has_value()) << original.error().display();
  auto text = serialize(*original);
  ASSERT_TRUE(text.has_value());
  auto reread = parse_dataset(*text, Syntax::NQuads, std::nullopt);
  ASSERT_TRUE(reread.has_value()) << reread.error().display() << "\n" << *text;
  EXPECT_EQ(reread->size(), original->size());
  EXPECT_EQ(lines_of(*reread), lines_of(*original));
}

}  // namespace
}  // namespace engine::graph
