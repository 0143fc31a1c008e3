/*
 * Tests the OWL axioms that owl adds to a dataset. On an empty dataset it adds fixed declarations
 * of datatypes, classes and annotation properties, plus three equivalentClass triples when its
 * second argument is true. Otherwise it adds rdf:type triples for literals reached through
 * owl:sameAs and for datatype types, and disjointness triples between used primitive datatypes.
 * datatype_parent gives a datatype's immediate parent. Each test compares the triples added to a
 * copy of a small dataset, rendered by the fixtures as prefixed "s p o" lines.
 */
#include "engine/inference/axioms.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::inference::axioms {
namespace {

using namespace fixtures;

// The number of declaration triples an empty dataset gets; the 36 datatypes are the 31 xsd and 5
// rdf or rdfs names listed in the first test.
constexpr std::size_t kDatatypes = 36, kClasses = 2, kAnnotationProperties = 9;

// Matches the predicate only between two spaces, so in "owl:Nothing rdf:type owl:Class" a search
// for owl:Class finds nothing, since the object ends the line.
std::set<std::string> with_predicate(const std::set<std::string>& lines,
                                     std::string_view predicate) {
  std::set<std::string> out;
  for (const std::string& line : lines) {
    if (line.find(" " + std::string(predicate) + " ") != std::string::npos) out.insert(line);
  }
  return out;
}

// The triples the axioms added, as "s p o" lines with prefixed names; all in the default graph.
std::set<std::string> axioms_of(const rdf::Dataset& before, bool both = false) {
  // Works on a copy so that before stays intact for the difference taken below.
  rdf::Dataset after = before;
  owl(after, both);
  // The axioms must not add named graphs.
  EXPECT_EQ(after.named_graphs_size(), before.named_graphs_size());
  return added(before, after);
}

TEST(OwlAxioms, EmptyDatasetGetsTheDeclarationsOnly) {
  const rdf::Dataset empty;
  const std::set<std::string> lines = axioms_of(empty);
  // An empty dataset gets exactly 36 + 2 + 9 = 47 lines.
  EXPECT_EQ(lines.size(), kDatatypes + kClasses + kAnnotationProperties);
  EXPECT_TRUE(lines.contains("xsd:dateTimeStamp rdf:type rdfs:Datatype"));
  EXPECT_TRUE(lines.contains("rdf:PlainLiteral rdf:type rdfs:Datatype"));
  EXPECT_TRUE(lines.contains("rdfs:Literal rdf:type rdfs:Datatype"));
  EXPECT_TRUE(lines.contains("owl:Nothing rdf:type owl:Class"));
  EXPECT_TRUE(lines.contains("owl:incompatibleWith rdf:type owl:AnnotationProperty"));
  EXPECT_TRUE(lines.contains("rdfs:isDefinedBy rdf:type owl:AnnotationProperty"));
  // Disjointness needs used datatypes, and an empty dataset has none.
  EXPECT_TRUE(with_predicate(lines, "owl:disjointWith").empty());
  std::set<std::string> declared;
  for (std::string_view local : {"integer",
                                 "decimal",
                                 "nonNegativeInteger",
                                 "nonPositiveInteger",
                                 "negativeInteger",
                                 "positiveInteger",
                                 "long",
                                 "int",
                                 "short",
                                 "byte",
                                 "unsignedLong",
                                 "unsignedInt",
                                 "unsignedShort",
                                 "unsignedByte",
                                 "float",
                                 "double",
                                 "string",
                                 "normalizedString",
                                 "token",
                                 "language",
                                 "Name",
                                 "NCName",
                                 "NMTOKEN",
                                 "boolean",
                                 "hexBinary",
                                 "base64Binary",
                                 "anyURI",
                                 "dateTimeStamp",
                                 "dateTime",
                                 "time",
                                 "date"}) {
    declared.insert("xsd:" + std::string(local) + " rdf:type rdfs:Datatype");
  }
  for (std::string_view name :
       {"rdfs:Literal", "rdf:XMLLiteral", "rdf:HTML", "rdf:langString", "rdf:PlainLiteral"}) {
    declared.insert(std::string(name) + " rdf:type rdfs:Datatype");
  }
  // The class and annotation-property declarations also use rdf:type; removing those 11 leaves 36,
  // so every one of the 47 lines is an rdf:type declaration.
  EXPECT_EQ(with_predicate(lines, "rdf:type").size() - kClasses - kAnnotationProperties,
            kDatatypes);
  for (const std::string& line : declared) EXPECT_TRUE(lines.contains(line)) << line;

  const std::set<std::string> both = axioms_of(empty, true);
  // With both set, the only extra lines are the three equivalences below.
  EXPECT_EQ(both.size(), lines.size() + 3);
  EXPECT_EQ(with_predicate(both, "owl:equivalentClass"),
            (std::set<std::string>{"owl:Thing owl:equivalentClass rdfs:Resource",
                                   "rdfs:Class owl:equivalentClass owl:Class",
                                   "owl:DataRange owl:equivalentClass rdfs:Datatype"}));
}

TEST(OwlAxioms, NodesAreTypedThroughSameAsLiteralsAndDatatypeTypes) {
  struct Case {
    const char* name;
    rdf::Term subject, predicate, object;
    std::set<std::string> typing;  // rdf:type triples added beyond the declarations
  };
  // A literal reached through owl:sameAs types the subject with its datatype and each ancestor:
  // xsd:int adds int, long, integer and decimal. An existing rdf:type adds only the ancestors,
  // since that triple is already in the data. Datatypes outside the known hierarchy add nothing.
  const Case cases[] = {
      {"a literal value types nothing", iri("ex:a"), iri("ex:p"), typed("5", "xsd:int"), {}},
      {"owl:sameAs a literal",
       iri("ex:a"),
       iri("owl:sameAs"),
       typed("5", "xsd:int"),
       {"ex:a rdf:type xsd:int", "ex:a rdf:type xsd:long", "ex:a rdf:type xsd:integer",
        "ex:a rdf:type xsd:decimal"}},
      {"owl:sameAs a tagged literal",
       blank("b"),
       iri("owl:sameAs"),
       tagged("x", "en"),
       {"_:b rdf:type rdf:langString"}},
      {"rdf:type xsd:token",
       iri("ex:a"),
       iri("rdf:type"),
       iri("xsd:token"),
       {"ex:a rdf:type xsd:normalizedString", "ex:a rdf:type xsd:string"}},
      {"rdf:type xsd:NMTOKEN",
       iri("ex:a"),
       iri("rdf:type"),
       iri("xsd:NMTOKEN"),
       {"ex:a rdf:type xsd:token", "ex:a rdf:type xsd:normalizedString",
        "ex:a rdf:type xsd:string"}},
      {"a custom datatype is unknown", iri("ex:a"), iri("rdf:type"), iri("ex:Custom"), {}},
      {"owl:sameAs a custom literal", iri("ex:a"), iri("owl:sameAs"), typed("x", "ex:dt"), {}},
  };
  for (const Case& c : cases) {
    rdf::Dataset d;
    add(d, c.subject, c.predicate, c.object);
    std::set<std::string> typing;
    // Dropping lines whose object is a declaration class leaves only the typing derived from the
    // data.
    for (const std::string& line : with_predicate(axioms_of(d), "rdf:type")) {
      if (!line.ends_with(" rdfs:Datatype") && !line.ends_with(" owl:Class") &&
          !line.ends_with(" owl:AnnotationProperty")) {
        typing.insert(line);
      }
    }
    EXPECT_EQ(typing, c.typing) << c.name;
  }
}

TEST(OwlAxioms, DisjointnessOfUsedPrimitiveDatatypes) {
  struct Case {
    const char* name;
    std::vector<rdf::Term> values;
    std::set<std::string> disjoint;
  };
  // Disjointness is stated once per pair of used primitive datatypes. The subject follows a fixed
  // datatype order, not value order: decimal comes first yet boolean is the subject. xsd:byte
  // counts as its ancestor decimal. Overlapping pairs get no triple, which here leaves only string
  // against XMLLiteral.
  const Case cases[] = {
      {"simple literals use no datatype", {literal("a"), literal("b")}, {}},
      {"subject first in list order",
       {typed("1.5", "xsd:decimal"), typed("true", "xsd:boolean")},
       {"xsd:boolean owl:disjointWith xsd:decimal"}},
      {"an ancestor counts as used",
       {typed("1", "xsd:byte"), typed("1e0", "xsd:double")},
       {"xsd:decimal owl:disjointWith xsd:double"}},
      {"plain literals overlap strings, XML literals overlap plain literals",
       {typed("a", "xsd:string"), typed("b", "rdf:PlainLiteral"), typed("<a/>", "rdf:XMLLiteral")},
       {"xsd:string owl:disjointWith rdf:XMLLiteral"}},
      {"language-tagged literals are not candidates", {tagged("a", "en"), literal("b")}, {}},
  };
  for (const Case& c : cases) {
    rdf::Dataset d;
    for (const rdf::Term& value : c.values) add(d, iri("ex:s"), iri("ex:p"), value);
    EXPECT_EQ(with_predicate(axioms_of(d), "owl:disjointWith"), c.disjoint) << c.name;
  }
}

TEST(OwlAxioms, LiteralsInNamedGraphsCount) {
  rdf::Dataset d;
  // Literals in a named graph still drive typing and disjointness, while axioms_of confirms the
  // added triples create no named graph.
  add(d, iri("ex:s"), iri("owl:sameAs"), typed("1", "xsd:boolean"), iri("ex:g"));
  add(d, iri("ex:s"), iri("ex:p"), typed("x", "xsd:anyURI"), iri("ex:g"));
  const std::set<std::string> lines = axioms_of(d);
  EXPECT_TRUE(lines.contains("ex:s rdf:type xsd:boolean"));
  EXPECT_TRUE(lines.contains("xsd:anyURI owl:disjointWith xsd:boolean"));
}

TEST(OwlAxioms, DatatypeParents) {
  // Takes a local name without prefix; primitives such as decimal and string have no parent, and
  // the lookup is case-sensitive, so "Int" is unknown.
  EXPECT_EQ(datatype_parent("unsignedByte"), "unsignedShort");
  EXPECT_EQ(datatype_parent("dateTimeStamp"), "dateTime");
  EXPECT_EQ(datatype_parent("NCName"), "Name");
  EXPECT_EQ(datatype_parent("decimal"), std::nullopt);
  EXPECT_EQ(datatype_parent("string"), std::nullopt);
  EXPECT_EQ(datatype_parent("Int"), std::nullopt);
}

}  // namespace
}  // namespace engine::inference::axioms
