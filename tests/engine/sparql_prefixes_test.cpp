/*
 * Tests prefixes(), which renders PREFIX lines from the sh:declare entries of the given resources,
 * following owl:imports, together with prefix pairs supplied by the caller. block() parses the
 * fixed resource graph once, turns prefixed names into terms and passes them on. The cases check
 * import cycles, line order, precedence over caller pairs, and the errors for conflicting or
 * malformed declarations.
 */
#include "engine/sparql/prefixes.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::sparql {
namespace {

using fixtures::term;
using fixtures::trig;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Prefix resources used below: ex:A declares ex and imports ex:B, which declares rdf and imports
// ex:A back; ex:Same repeats A's declaration; ex:Other binds ex elsewhere.
const char* const kResources = R"(
  ex:A sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/"^^xsd:anyURI ] ;
       owl:imports ex:B .
  ex:B sh:declare [ sh:prefix "rdf" ; sh:namespace "http://www.w3.org/1999/02/22-rdf-syntax-ns#" ] ;
       owl:imports ex:A, ex:B .
  ex:Same sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/" ] .
  ex:Other sh:declare [ sh:prefix "ex" ; sh:namespace "http://other.example/" ] .
  ex:Tagged sh:declare [ sh:prefix "ex"@en ; sh:namespace "http://example.org/" ] .
  ex:Token sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/"^^xsd:token ] .
  ex:IriNamespace sh:declare [ sh:prefix "ex" ; sh:namespace ex:ns ] .
  ex:Relative sh:declare [ sh:prefix "ex" ; sh:namespace "relative/" ] .
  ex:Incomplete sh:declare [ sh:namespace "http://example.org/" ] .
)";

// The graph is a function-local static, so it is parsed on first use and shared by every test.
Result<std::string> block(std::vector<const char*> resources, const Pairs& namespaces = {}) {
  static const rdf::Dataset graph = trig(kResources);
  std::vector<rdf::Term> terms;
  for (const char* resource : resources) terms.push_back(term(resource));
  return prefixes(graph, std::move(terms), namespaces);
}

TEST(SparqlPrefixes, NothingDeclaredGivesAnEmptyBlock) {
  EXPECT_EQ(block({}).value(), "");
}

// ex:A imports ex:B, which imports ex:A and itself, yet each declaration appears once, with ex
// before rdf. Adding ex:Same, which repeats the same ex namespace, leaves the block unchanged.
TEST(SparqlPrefixes, ImportCyclesAreReadOnceAndLinesComeInByteOrder) {
  EXPECT_EQ(block({"ex:A"}).value(),
            "PREFIX ex: <http://example.org/>\n"
            "PREFIX rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#>\n");
  EXPECT_EQ(block({"ex:A", "ex:Same"}).value(), block({"ex:A"}).value());
}

// Caller pairs fill in prefixes the graph lacks: ex keeps the graph's namespace, and of the two a
// pairs the first is kept.
TEST(SparqlPrefixes, ShapesGraphDeclarationsWinOverCallerPairs) {
  const Pairs namespaces{{"ex", "http://caller.example/"},
                         {"a", "http://a.example/"},
                         {"a", "http://second.example/"}};
  EXPECT_EQ(block({"ex:Same"}, namespaces).value(),
            "PREFIX a: <http://a.example/>\n"
            "PREFIX ex: <http://example.org/>\n");
}

// One prefix bound to two namespaces fails in either resource order. A language-tagged prefix or
// an xsd:token namespace is a datatype error, while an IRI namespace or a missing sh:prefix is
// reported as missing literals.
TEST(SparqlPrefixes, Errors) {
  struct Case {
    std::vector<const char*> resources;
    Pairs namespaces;
    std::string message;
  };
  const Case cases[] = {
      {{"ex:A", "ex:Other"}, {}, "Conflicting SPARQL prefix ex"},
      {{"ex:Other", "ex:A"}, {}, "Conflicting SPARQL prefix ex"},
      {{"ex:Tagged"}, {}, "Invalid prefix declaration datatypes"},
      {{"ex:Token"}, {}, "Invalid prefix declaration datatypes"},
      {{"ex:IriNamespace"}, {}, "Prefix declaration requires sh:prefix and sh:namespace literals"},
      {{"ex:Incomplete"}, {}, "Prefix declaration requires sh:prefix and sh:namespace literals"},
  };
  for (const Case& c : cases) {
    auto rendered = block(c.resources, c.namespaces);
    ASSERT_FALSE(rendered) << c.message;
    EXPECT_EQ(rendered.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(rendered.error().message(), c.message);
  }
}

// A relative namespace is refused, and a caller pair is checked even when a graph declaration
// overrides its prefix.
TEST(SparqlPrefixes, NamespacesMustBeAbsoluteIrisEvenWhenShadowed) {
  auto relative = block({"ex:Relative"});
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().kind(), Error::Kind::Invalid);
  EXPECT_FALSE(relative.error().message().empty());
  auto shadowed = block({"ex:Same"}, {{"ex", "not an iri"}});
  ASSERT_FALSE(shadowed);
  EXPECT_EQ(shadowed.error().kind(), Error::Kind::Invalid);
}

}  // namespace
}  // namespace engine::sparql
