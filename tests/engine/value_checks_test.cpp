/*
 * Checks the guards run on a constraint parameter's value before it is used: named and iri_value
 * accept only IRI terms, and string accepts a plain literal or one typed xsd:string. Each refusal
 * is an error whose message names the parameter label.
 */
#include "engine/structural/value_checks.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

const rdf::Term kIri = rdf::Term::iri("http://example.org/p");
const rdf::Term kBlank = rdf::Term::blank("b");
const rdf::Term kPlain = rdf::Term::literal("i");
const rdf::Term kTagged = rdf::Term::tagged("i", "en");
const rdf::Term kExplicitString = rdf::Term::typed("i", "http://www.w3.org/2001/XMLSchema#string");
const rdf::Term kInteger = rdf::Term::typed("1", "http://www.w3.org/2001/XMLSchema#integer");

TEST(ValueChecks, Named) {
  EXPECT_EQ(constraints::named(kIri, "sh:nodeKind").value(), "http://example.org/p");
  for (const rdf::Term& term : {kBlank, kPlain, kInteger}) {
    auto refused = constraints::named(term, "sh:nodeKind");
    ASSERT_FALSE(refused);
    // Blank nodes, plain literals and typed literals are all refused with the Invalid kind and the
    // same message.
    EXPECT_EQ(refused.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(refused.error().message(), "sh:nodeKind requires an IRI");
  }
}

TEST(ValueChecks, String) {
  EXPECT_EQ(constraints::string(kPlain, "flags").value(), "i");
  EXPECT_EQ(constraints::string(kExplicitString, "flags").value(), "i");
  // The language tag alone disqualifies this term, since its text is the same "i" that was
  // accepted above.
  for (const rdf::Term& term : {kTagged, kInteger, kIri, kBlank}) {
    auto refused = constraints::string(term, "flags");
    ASSERT_FALSE(refused);
    // The label "flags" comes back as "sh:flags", while named and iri_value print their label as
    // given.
    EXPECT_EQ(refused.error().message(), "sh:flags requires an xsd:string");
  }
}

TEST(ValueChecks, IriValue) {
  auto iri = structural::iri_value(kIri, "sh:severity");
  ASSERT_TRUE(iri);
  // named_iri turns the checked value back into a term equal to kIri.
  EXPECT_EQ(structural::named_iri(*iri), kIri);
  EXPECT_EQ(structural::iri_value(kBlank, "sh:severity").error().message(),
            "sh:severity requires an IRI");
  EXPECT_EQ(structural::iri_value(kPlain, "equals").error().message(), "equals requires an IRI");
  // An IRI term that is no RFC 3987 IRI: the label, a colon, a blank and the parser's message.
  auto bad = structural::iri_value(rdf::Term::iri("http://example.org/a b"), "sh:class");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("sh:class: ")) << bad.error().message();
  // The message must be longer than the prefix, so the parser's own text after it is not empty.
  EXPECT_GT(bad.error().message().size(), std::string("sh:class: ").size());
}

}  // namespace
}  // namespace engine
