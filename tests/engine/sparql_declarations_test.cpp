/*
 * Reads SPARQL declarations from a parsed graph into structural records, and checks what each
 * reader keeps and how it fails. sparql_constraint reads a constraint node's sh:select,
 * sh:prefixes, messages and sh:deactivated. validator reads a validator node, and its bool picks
 * sh:ask when true and sh:select when false. prefix_resource reads sh:declare entries and
 * owl:imports. Failures come back as errors of kind Invalid, with messages that mostly name the
 * offending node.
 */
#include "engine/structural/sparql_declarations.hpp"

#include <set>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::structural {
namespace {

using fixtures::iri;
using fixtures::literal;
using fixtures::term;
using fixtures::trig;

TEST(SparqlDeclarations, ConstraintReadsQueryPrefixesMessagesAndDeactivation) {
  rdf::Dataset graph = trig(R"(
    ex:C sh:select "SELECT ?this WHERE {}" ; sh:prefixes ex:P ; sh:message "m"@en, "n" ;
         sh:deactivated true .
  )");
  auto read = sparql_constraint(graph, term("ex:C"));
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->node, term("ex:C"));
  EXPECT_EQ(read->select.text, literal("SELECT ?this WHERE {}"));
  // ex:P is kept as the node given, even though the graph declares nothing for it.
  EXPECT_EQ(read->select.prefixes, std::vector{term("ex:P")});
  // Both messages are kept, the language-tagged one as well as the plain one.
  EXPECT_EQ(read->messages.size(), 2u);
  EXPECT_TRUE(read->result_annotations.empty());
  EXPECT_TRUE(read->deactivated);
}

TEST(SparqlDeclarations, ValidatorReadsOnlyTheQueryOfItsKind) {
  rdf::Dataset graph = trig(R"(ex:V sh:ask "ASK {}" ; sh:select "SELECT * {}", "two" .)");
  // Read as an ASK validator, ex:V succeeds despite its two sh:select values. The same node read
  // for SELECT fails on them.
  auto ask = validator(graph, term("ex:V"), true);
  ASSERT_TRUE(ask) << ask.error().display();
  const auto* tagged =
      std::get_if<shacl_structural_model::SparqlSelectOrAsk::Ask>(&ask->query.value);
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->query.text, literal("ASK {}"));
  EXPECT_EQ(validator(graph, term("ex:V"), false).error().message(),
            "<http://example.org/V> has multiple sh:select values");
}

TEST(SparqlDeclarations, ValidatorKeepsItsOwnMessagesAndNeedsItsQuery) {
  rdf::Dataset graph = trig(R"(
    ex:V sh:select "SELECT $this {}" ; sh:prefixes ex:P ; sh:message "one", "two"@en .
    ex:AskOnly sh:ask "ASK {}" ; sh:message "m" .
    ex:IriMessage sh:select "SELECT $this {}" ; sh:message ex:notLiteral .
  )");
  auto read = validator(graph, term("ex:V"), false);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->node, term("ex:V"));
  const auto* tagged =
      std::get_if<shacl_structural_model::SparqlSelectOrAsk::Select>(&read->query.value);
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->query.text, literal("SELECT $this {}"));
  EXPECT_EQ(tagged->query.prefixes, std::vector{term("ex:P")});
  // Compared as sets, so the order in which messages are stored does not matter.
  EXPECT_EQ(std::set<rdf::Term>(read->messages.begin(), read->messages.end()),
            (std::set{literal("one"), fixtures::tagged("two", "en")}));
  EXPECT_TRUE(read->result_annotations.empty());

  struct Case {
    const char* node;
    const char* message;
  };
  const Case cases[] = {
      {"ex:AskOnly", "Missing sh:select on <http://example.org/AskOnly>"},
      {"ex:IriMessage", "sh:message must be a literal on <http://example.org/IriMessage>"},
  };
  for (const Case& c : cases) {
    auto failed = validator(graph, term(c.node), false);
    ASSERT_FALSE(failed) << c.node;
    EXPECT_EQ(failed.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(failed.error().message(), c.message);
  }
}

TEST(SparqlDeclarations, Errors) {
  // ex:TwoSelects also has an IRI message, yet its expected error is the multiple-select one. This
  // pins which check decides the error.
  rdf::Dataset graph = trig(R"(
    ex:TwoSelects sh:select "a", "b" ; sh:message ex:notLiteral .
    ex:IriMessage sh:select "a" ; sh:message ex:notLiteral .
    ex:NoSelect sh:message "m" .
    ex:BadDeactivated sh:select "a" ; sh:deactivated "yes" .
  )");
  struct Case {
    const char* node;
    const char* message;
  };
  const Case cases[] = {
      {"ex:TwoSelects", "<http://example.org/TwoSelects> has multiple sh:select values"},
      {"ex:IriMessage", "sh:message must be a literal on <http://example.org/IriMessage>"},
      {"ex:NoSelect", "Missing sh:select on <http://example.org/NoSelect>"},
      {"ex:BadDeactivated",
       "sh:deactivated must be an xsd:boolean on <http://example.org/BadDeactivated>"},
  };
  for (const Case& c : cases) {
    auto read = sparql_constraint(graph, term(c.node));
    ASSERT_FALSE(read) << c.node;
    EXPECT_EQ(read.error().kind(), Error::Kind::Invalid) << c.node;
    EXPECT_EQ(read.error().message(), c.message);
  }
  // The same node read as an ASK validator reports the missing sh:ask instead.
  EXPECT_EQ(validator(graph, term("ex:NoSelect"), true).error().message(),
            "Missing sh:ask on <http://example.org/NoSelect>");
}

TEST(SparqlDeclarations, PrefixResourceKeepsTermsUncheckedAndRequiresBoth) {
  rdf::Dataset graph = trig(R"(
    ex:P sh:declare [ sh:prefix ex:iriPrefix ; sh:namespace ex:iriNamespace ] ;
         owl:imports ex:Q .
    ex:Half sh:declare [ sh:prefix "ex" ] .
  )");
  // ex:P's prefix and namespace are IRIs, not literals, and still come back as the terms given.
  // ex:Half, with sh:prefix alone, fails with a message that names no node.
  auto read = prefix_resource(graph, term("ex:P"));
  ASSERT_TRUE(read) << read.error().display();
  ASSERT_EQ(read->declarations.size(), 1u);
  EXPECT_EQ(read->declarations[0].prefix, term("ex:iriPrefix"));
  EXPECT_EQ(read->declarations[0].namespace_iri, term("ex:iriNamespace"));
  EXPECT_EQ(read->imports, std::vector{term("ex:Q")});
  EXPECT_EQ(prefix_resource(graph, term("ex:Half")).error().message(),
            "Prefix declaration requires sh:prefix and sh:namespace literals");
}

}  // namespace
}  // namespace engine::structural
