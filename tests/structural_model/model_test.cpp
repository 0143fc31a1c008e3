/*
 * Tests the SHACL structural model's value types. Severity and NodeKind are built from IRIs,
 * including the exact error text for rejected input, and copying a nested ShaclPath must copy the
 * whole tree.
 */
#include <string>

#include <gtest/gtest.h>

#include "structural_model/node_kind.hpp"
#include "structural_model/path.hpp"
#include "structural_model/severity.hpp"

namespace shacl_structural_model {
namespace {

// Each standard severity and node kind IRI is this namespace followed by a local name.
const std::string kSh = "http://www.w3.org/ns/shacl#";

// The result is used without a check, so only parsable IRIs may be passed.
Iri iri(const std::string& text) {
  return *Iri::parse(text);
}

TEST(Severity, FromIri) {
  // A default-constructed Severity equals Violation.
  EXPECT_EQ(Severity::from_iri(kSh + "Violation")->value, Severity{}.value);
  EXPECT_TRUE(
      std::holds_alternative<Severity::Warning>(Severity::from_iri(kSh + "Warning")->value));
  EXPECT_TRUE(std::holds_alternative<Severity::Info>(Severity::from_iri(kSh + "Info")->value));
  // Byte for byte: another spelling of a standard severity is a custom one.
  for (const std::string& text : {kSh + "violation", std::string("http://example.org/Sev")}) {
    auto severity = Severity::from_iri(text);
    ASSERT_TRUE(severity) << text;
    EXPECT_EQ(severity->value, (Severity{Severity::Custom{iri(text)}}.value));
  }
  // Only a string that fails to parse as an IRI, here because of the space, makes from_iri fail.
  auto bad = Severity::from_iri("http://example.org/a b");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "invalid SHACL severity IRI: http://example.org/a b");
}

TEST(NodeKind, FromIriAndLocalName) {
  const std::pair<const char*, NodeKind::Value> cases[] = {
      {"IRI", NodeKind::Iri},
      {"BlankNode", NodeKind::BlankNode},
      {"Literal", NodeKind::Literal},
      {"BlankNodeOrIRI", NodeKind::BlankNodeOrIri},
      {"BlankNodeOrLiteral", NodeKind::BlankNodeOrLiteral},
      {"IRIOrLiteral", NodeKind::IriOrLiteral},
  };
  // local_name must give back exactly the suffix that from_iri accepted.
  for (const auto& [local, value] : cases) {
    auto kind = NodeKind::from_iri(kSh + local);
    ASSERT_TRUE(kind) << local;
    EXPECT_EQ(kind->value, value);
    EXPECT_EQ(kind->local_name(), local);
  }
  static_assert(sizeof(NodeKind) == 1);
  // NodeKind has no custom fallback. Wrong case, a combination not in the list and a bare local
  // name with no namespace are all rejected.
  for (const std::string& text : {kSh + "IrI", kSh + "IRIOrBlankNode", std::string("IRI")}) {
    auto kind = NodeKind::from_iri(text);
    ASSERT_FALSE(kind) << text;
    EXPECT_EQ(kind.error().display(), "unknown SHACL node kind IRI: " + text);
  }
}

// The path is a Sequence of Inverse(p) then q. Inverse reaches its path through a dereferenced
// member, so a copy that shared it would let the write below change the original.
TEST(ShaclPath, CopiesWholeTree) {
  ShaclPath p{ShaclPath::Predicate{iri("http://example.org/p")}};
  ShaclPath q{ShaclPath::Predicate{iri("http://example.org/q")}};
  ShaclPath original{ShaclPath::Sequence{{ShaclPath{ShaclPath::Inverse{p}}, q}}};
  ShaclPath copy = original;
  EXPECT_EQ(copy, original);
  // Changing the copy's nested member leaves the original as it was.
  auto& inverse =
      std::get<ShaclPath::Inverse>(std::get<ShaclPath::Sequence>(copy.form).members[0].form);
  *inverse.path = q;
  EXPECT_NE(copy, original);
  EXPECT_EQ(
      *std::get<ShaclPath::Inverse>(std::get<ShaclPath::Sequence>(original.form).members[0].form)
           .path,
      p);
}

}  // namespace
}  // namespace shacl_structural_model
