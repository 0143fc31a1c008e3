#include "engine/ontology.hpp"

#include <gtest/gtest.h>

#include "hand_built.hpp"

namespace engine::ontology {
namespace {

using namespace hand_built;

rdf::Dataset inoculated(const rdf::Dataset& ontology) {
  rdf::Dataset data;
  inoculate(data, ontology);
  return data;
}

TEST(Inoculate, SchemaDeclarationsAreSelectedByExactVocabulary) {
  rdf::Dataset ontology;
  add(ontology, "ex:P", "rdf:type", "rdf:Property");  // rdf: names select nothing
  add(ontology, "ex:Q", "rdf:type", "owl:ObjectProperty");
  add(ontology, "ex:C", "rdf:type", "rdfs:Class");
  add(ontology, "ex:D", "rdfs:label", "\"D\"");
  add(ontology, "ex:D", "owl:versionIRI", "ex:v2");
  add(ontology, "ex:D", "ex:note", "\"not schema\"");
  add(ontology, "ex:E", "rdf:type", "ex:Thing");
  add(ontology, "ex:F", "rdf:type", "owl:class");  // names match exactly
  rdf::Dataset expected;
  add(expected, "ex:Q", "rdf:type", "owl:ObjectProperty");
  add(expected, "ex:C", "rdf:type", "rdfs:Class");
  add(expected, "ex:D", "rdfs:label", "\"D\"");
  add(expected, "ex:D", "owl:versionIRI", "ex:v2");
  const rdf::Dataset data = inoculated(ontology);
  EXPECT_TRUE(isomorphic(data, expected)) << dump(data);
}

TEST(Inoculate, NothingToCopyAddsNothing) {
  rdf::Dataset ontology;
  add(ontology, "ex:a", "ex:p", "ex:b");
  add(ontology, "ex:b", "rdf:type", "ex:C");
  EXPECT_TRUE(inoculated(ontology).empty());
}

TEST(Inoculate, BlankNodeStructuresAreCopiedWhole) {
  rdf::Dataset ontology;
  add(ontology, "ex:C", "rdfs:subClassOf", "_:r");
  add(ontology, "_:r", "rdf:type", "owl:Restriction");
  add(ontology, "_:r", "owl:onProperty", "ex:p");
  add(ontology, "_:r", "owl:someValuesFrom", "ex:D");
  add(ontology, "ex:U", "owl:unionOf", "_:l1");
  add(ontology, "_:l1", "rdf:first", "ex:A");
  add(ontology, "_:l1", "rdf:rest", "_:l2");
  add(ontology, "_:l2", "rdf:first", "ex:B");
  add(ontology, "_:l2", "rdf:rest", "rdf:nil");
  add(ontology, "ex:A", "ex:note", "\"member classes are copied as IRIs only\"");
  const rdf::Dataset data = inoculated(ontology);
  rdf::Dataset expected = ontology;
  expected.erase(*expected.find(rdf::QuadView{iri("ex:A"), iri("ex:note"),
                                              literal("member classes are copied as IRIs only"),
                                              std::nullopt}));
  EXPECT_TRUE(isomorphic(data, expected)) << dump(data);
  EXPECT_FALSE(data.find(blank("r")));  // every blank node is relabelled
}

TEST(Inoculate, NamedIndividualsBringWhatTheyReachThroughIris) {
  rdf::Dataset ontology;
  add(ontology, "ex:Alice", "rdf:type", "owl:NamedIndividual");
  add(ontology, "ex:Alice", "ex:knows", "ex:Bob");
  add(ontology, "ex:Bob", "ex:name", "\"Bob\"");
  add(ontology, "ex:Bob", "ex:worksFor", "ex:Acme");
  add(ontology, "ex:Acme", "ex:city", "\"Oslo\"");
  add(ontology, "ex:Alice", "ex:address", "_:addr");
  add(ontology, "_:addr", "ex:street", "\"Main\"");
  add(ontology, "_:addr", "ex:country", "ex:Norway");  // reached through a blank node only
  add(ontology, "ex:Norway", "ex:capital", "ex:Oslo");
  add(ontology, "ex:x", "ex:mentions", "ex:Alice");  // pointing at an individual is copied
  add(ontology, "ex:x", "ex:other", "ex:y");         // the rest of ex:x is not
  rdf::Dataset expected = ontology;
  expected.erase(*expected.find(
      rdf::QuadView{iri("ex:Norway"), iri("ex:capital"), iri("ex:Oslo"), std::nullopt}));
  expected.erase(
      *expected.find(rdf::QuadView{iri("ex:x"), iri("ex:other"), iri("ex:y"), std::nullopt}));
  const rdf::Dataset data = inoculated(ontology);
  EXPECT_TRUE(isomorphic(data, expected)) << dump(data);
}

TEST(Inoculate, BlankIndividualsAndCyclesEnd) {
  rdf::Dataset ontology;
  add(ontology, "_:i", "rdf:type", "owl:NamedIndividual");
  add(ontology, "_:i", "ex:p", "ex:a");
  add(ontology, "ex:a", "ex:p", "ex:b");
  add(ontology, "ex:b", "ex:p", "ex:a");
  add(ontology, "ex:b", "ex:q", "_:i");
  const rdf::Dataset data = inoculated(ontology);
  EXPECT_TRUE(isomorphic(data, ontology)) << dump(data);
}

TEST(Inoculate, OntologyBlankNodesNeverMergeWithDataBlankNodes) {
  rdf::Dataset ontology, data;
  add(ontology, "ex:C", "rdfs:subClassOf", "_:b0");
  add(ontology, "_:b0", "owl:onProperty", "ex:p");
  add(data, "_:b0", "ex:value", "\"data\"");
  inoculate(data, ontology);
  rdf::Dataset expected;
  add(expected, "_:b0", "ex:value", "\"data\"");
  add(expected, "ex:C", "rdfs:subClassOf", "_:f");
  add(expected, "_:f", "owl:onProperty", "ex:p");
  EXPECT_TRUE(isomorphic(data, expected)) << dump(data);
}

TEST(Inoculate, NamedGraphsOfTheOntologyCountAndLandInTheDefaultGraph) {
  rdf::Dataset ontology;
  add(ontology, "ex:C", "rdf:type", "owl:Class", "ex:g");
  add(ontology, "ex:C", "rdfs:subClassOf", "ex:D", "ex:g");
  add(ontology, "ex:C", "rdfs:subClassOf", "ex:D");
  rdf::Dataset data = inoculated(ontology);
  EXPECT_EQ(data.named_graphs_size(), 0u);
  rdf::Dataset expected;
  add(expected, "ex:C", "rdf:type", "owl:Class");
  add(expected, "ex:C", "rdfs:subClassOf", "ex:D");
  EXPECT_TRUE(isomorphic(data, expected)) << dump(data);
}

}  // namespace
}  // namespace engine::ontology
