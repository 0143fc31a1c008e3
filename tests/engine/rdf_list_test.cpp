/*
 * Checks rdf_list, which follows rdf:first and rdf:rest cells from a head term in a TriG-built
 * dataset. It returns the members in order, or an Invalid error naming the cell where the walk
 * broke.
 */
#include "engine/path/rdf_list.hpp"

#include <gtest/gtest.h>

#include "engine/graph/lookups.hpp"
#include "graph_fixtures.hpp"

namespace engine::path {
namespace {

using fixtures::blank;
using fixtures::term;
using fixtures::trig;

const rdf::Term kNil = rdf::Term::iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#nil");

TEST(RdfList, KeepsOrderAndAnyMembers) {
  rdf::Dataset ds = trig(R"(
    ex:s ex:list (ex:a "b" rdf:nil ex:a) .
    ex:iriCell rdf:first ex:x ; rdf:rest ex:iriCell2 .
    ex:iriCell2 rdf:first ex:y ; rdf:rest rdf:nil .
  )");
  // The collection syntax makes a blank cell the object of ex:list, and at(0) throws if the lookup
  // finds none.
  auto head = graph::objects(ds, term("ex:s"), "http://example.org/list").at(0);
  auto members = rdf_list(ds, head);
  ASSERT_TRUE(members) << members.error().display();
  // The duplicate ex:a and the rdf:nil member are kept as ordinary members, because only a rest of
  // rdf:nil ends the walk.
  EXPECT_EQ(*members,
            (std::vector<rdf::Term>{term("ex:a"), rdf::Term::literal("b"), kNil, term("ex:a")}));
  // A head of rdf:nil is the empty list, not an error.
  EXPECT_EQ(rdf_list(ds, kNil).value(), std::vector<rdf::Term>{});
  EXPECT_EQ(rdf_list(ds, term("ex:iriCell")).value(),
            (std::vector<rdf::Term>{term("ex:x"), term("ex:y")}));
}

TEST(RdfList, RefusesBadCells) {
  rdf::Dataset ds = trig(R"(
    _:loop1 rdf:first ex:a ; rdf:rest _:loop2 .
    _:loop2 rdf:first ex:b ; rdf:rest _:loop1 .
    _:twoFirsts rdf:first ex:a, ex:b ; rdf:rest rdf:nil .
    _:noRest rdf:first ex:a .
    _:literalRest rdf:first ex:a ; rdf:rest "x" .
    ex:G { _:namedOnly rdf:first ex:a ; rdf:rest rdf:nil . }
  )");
  // Each head is paired with the exact message it must fail with. The loop is reported at the cell
  // where the walk began, cells that exist only in the named graph ex:G count as missing, and a
  // literal head or rest gets the shape-reference wording.
  const std::pair<rdf::Term, const char*> cases[] = {
      {blank("loop1"), "Cyclic RDF list at _:loop1"},
      {blank("twoFirsts"), "Malformed RDF list at _:twoFirsts"},
      {blank("noRest"), "Malformed RDF list at _:noRest"},
      {blank("namedOnly"), "Malformed RDF list at _:namedOnly"},
      {term("ex:absent"), "Malformed RDF list at <http://example.org/absent>"},
      {blank("literalRest"), "Expected a shape IRI or blank node, got \"x\""},
      {rdf::Term::literal("l"), "Expected a shape IRI or blank node, got \"l\""},
  };
  for (const auto& [head, message] : cases) {
    auto members = rdf_list(ds, head);
    ASSERT_FALSE(members) << message;
    EXPECT_EQ(members.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(members.error().message(), message);
  }
}

}  // namespace
}  // namespace engine::path
