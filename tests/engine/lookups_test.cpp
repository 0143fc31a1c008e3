/*
 * Tests the lookup helpers that read SHACL properties from a dataset. `values` and `objects` list
 * objects, `one` gives at most one value, `boolean` reads an xsd:boolean, and `subjects` lists
 * subjects. `subject` and `add` check that a term can be a subject, and `instances` follows
 * rdfs:subClassOf. Each dataset is built from TriG text, and the triples placed in the named graph
 * ex:G must be ignored, since every lookup reads only the default graph.
 */
#include "engine/graph/lookups.hpp"

#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::graph {
namespace {

using fixtures::blank;
using fixtures::term;
using fixtures::trig;

// SHACL namespace, needed by `objects` and `subjects`, which take full predicate IRIs where
// `values` and `one` take a local name.
const std::string kSh = "http://www.w3.org/ns/shacl#";

TEST(Lookups, ValuesReadOnlyTheDefaultGraph) {
  rdf::Dataset ds = trig(R"(
    ex:S sh:name "a", "b" ; sh:order 1 .
    ex:G { ex:S sh:order 2 ; sh:datatype xsd:string . }
  )");
  // Only the two default-graph names are found. `objects` with the full sh:name IRI must give the
  // same list.
  auto names = values(ds, term("ex:S"), "name");
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(objects(ds, term("ex:S"), kSh + "name"), names);
  // `one` returns a result holding an optional: sh:order 1 comes from the default graph, while
  // sh:datatype exists only in ex:G and so reads as absent rather than as an error.
  EXPECT_EQ(one(ds, term("ex:S"), "order").value(),
            rdf::Term::typed("1", "http://www.w3.org/2001/XMLSchema#integer"));
  EXPECT_EQ(one(ds, term("ex:S"), "datatype").value(), std::nullopt);
  // A literal subject or an unknown subject yields an empty list, not an error.
  EXPECT_TRUE(values(ds, rdf::Term::literal("S"), "name").empty());
  EXPECT_TRUE(values(ds, term("ex:unknown"), "name").empty());
  EXPECT_EQ(iri("http://x/", "y"), "http://x/y");
}

// Two objects are refused even though "1"^^xsd:boolean and true are equal as booleans. `boolean`
// reports the same Invalid error that it gets from `one`.
TEST(Lookups, OneRefusesTwoValuesEvenWhenTheyMeanTheSame) {
  rdf::Dataset ds = trig(R"(ex:S sh:deactivated true, "1"^^xsd:boolean .)");
  auto value = one(ds, term("ex:S"), "deactivated");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().kind(), Error::Kind::Invalid);
  EXPECT_EQ(value.error().message(), "<http://example.org/S> has multiple sh:deactivated values");
  EXPECT_EQ(boolean(ds, term("ex:S"), "deactivated").error().message(),
            "<http://example.org/S> has multiple sh:deactivated values");
}

// A missing sh:closed reads as false. Only the four lexical forms true, false, 1 and 0 are valid
// booleans; other xsd:boolean text, such as "TRUE" or a leading space, gives a different message
// from a value that is not an xsd:boolean at all.
TEST(Lookups, Boolean) {
  struct Case {
    const char* value;  // Turtle object of sh:closed, empty for none
    std::variant<bool, const char*> expected;
  };
  const Case cases[] = {
      {"", false},
      {"true", true},
      {"false", false},
      {R"("1"^^xsd:boolean)", true},
      {R"("0"^^xsd:boolean)", false},
      {R"("TRUE"^^xsd:boolean)", "Invalid sh:closed boolean on <http://example.org/S>"},
      {R"(" true"^^xsd:boolean)", "Invalid sh:closed boolean on <http://example.org/S>"},
      {R"("true")", "sh:closed must be an xsd:boolean on <http://example.org/S>"},
      {R"("true"@en)", "sh:closed must be an xsd:boolean on <http://example.org/S>"},
      {R"("true"^^xsd:string)", "sh:closed must be an xsd:boolean on <http://example.org/S>"},
      {"ex:true", "sh:closed must be an xsd:boolean on <http://example.org/S>"},
  };
  for (const Case& c : cases) {
    // An empty `value` leaves out the sh:closed triple, which gives the absent case.
    std::string text = std::string("ex:S a sh:NodeShape") +
                       (*c.value ? std::string(" ; sh:closed ") + c.value : "") + " .";
    rdf::Dataset ds = trig(text);
    auto read = boolean(ds, term("ex:S"), "closed");
    // The variant holds either the expected boolean or the expected error message.
    if (const bool* expected = std::get_if<bool>(&c.expected)) {
      ASSERT_TRUE(read) << c.value << ": " << read.error().display();
      EXPECT_EQ(*read, *expected) << c.value;
    } else {
      ASSERT_FALSE(read) << c.value;
      EXPECT_EQ(read.error().message(), std::get<const char*>(c.expected)) << c.value;
    }
  }
}

// ex:a has two sh:node objects but appears once, so the list has 2 entries, not 3. ex:c is left
// out because it is only in ex:G.
TEST(Lookups, Subjects) {
  rdf::Dataset ds = trig(R"(
    ex:a sh:node ex:X, ex:Y .
    ex:b sh:node ex:X .
    ex:G { ex:c sh:node ex:X . }
  )");
  auto all = subjects(ds, kSh + "node");
  EXPECT_EQ(std::set<rdf::Term>(all.begin(), all.end()),
            (std::set<rdf::Term>{term("ex:a"), term("ex:b")}));
  EXPECT_EQ(all.size(), 2u);
  // With an object given, only subjects of that exact triple are listed, in a vector.
  auto of_y = subjects(ds, kSh + "node", term("ex:Y"));
  EXPECT_EQ(of_y, std::vector<rdf::Term>{term("ex:a")});
  EXPECT_TRUE(subjects(ds, kSh + "node", term("ex:Z")).empty());
  EXPECT_TRUE(subjects(ds, kSh + "other").empty());
}

// `subject` accepts IRIs and blank nodes and refuses literals, showing them in N-Triples form.
// Adding the same triple twice succeeds both times but stores one triple.
TEST(Lookups, SubjectAndAdd) {
  rdf::Dataset ds;
  EXPECT_EQ(subject(term("ex:a")).value(), term("ex:a"));
  EXPECT_EQ(subject(blank("b")).value(), blank("b"));
  auto literal = subject(rdf::Term::literal("x"));
  ASSERT_FALSE(literal);
  EXPECT_EQ(literal.error().message(), "Expected a shape IRI or blank node, got \"x\"");

  ASSERT_TRUE(add(ds, term("ex:a"), kSh + "p", rdf::Term::literal("v")));
  ASSERT_TRUE(add(ds, term("ex:a"), kSh + "p", rdf::Term::literal("v")));
  EXPECT_EQ(ds.default_graph_size(), 1u);
  // A refused `add` leaves the dataset unchanged, so its size stays 1.
  auto refused = add(ds, rdf::Term::typed("1", "http://www.w3.org/2001/XMLSchema#integer"),
                     kSh + "p", term("ex:o"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Expected a shape IRI or blank node, got "
            "\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>");
  EXPECT_EQ(ds.size(), 1u);
}

// ex:C and ex:D are subclasses of each other, and ex:E is a subclass of ex:D. Instances of ex:C
// are therefore ex:x (typed ex:D) and ex:y (typed ex:E, through ex:D), and the cycle must not
// loop. Instances of ex:E exclude ex:x because ex:D is not a subclass of ex:E. ex:w lies in the
// named graph and is never found.
TEST(Lookups, InstancesFollowSubclassesThroughCycles) {
  rdf::Dataset ds = trig(R"(
    ex:D rdfs:subClassOf ex:C .
    ex:C rdfs:subClassOf ex:D .
    ex:E rdfs:subClassOf ex:D .
    ex:x a ex:D .
    ex:y a ex:E .
    ex:z a ex:Other .
    ex:G { ex:w a ex:C . }
  )");
  using Set = rdf::HashSet<rdf::Term>;
  EXPECT_EQ(instances(ds, term("ex:C")), (Set{term("ex:x"), term("ex:y")}));
  EXPECT_EQ(instances(ds, term("ex:E")), (Set{term("ex:y")}));
  EXPECT_TRUE(instances(ds, rdf::Term::literal("C")).empty());
  EXPECT_TRUE(instances(ds, term("ex:Nothing")).empty());
}

}  // namespace
}  // namespace engine::graph
