/*
 * Tests ontology::inoculate, which copies selected statements of an ontology dataset into a data
 * dataset. inoculated runs it on a data dataset, empty by default, and returns that dataset for
 * comparison with same_quads. The tests fix the selection rules. A triple is selected when its
 * rdf:type object or its predicate is an exactly spelled RDFS or OWL schema name. Blank-node
 * structures under selected triples come whole. Named individuals bring what they reach through
 * IRIs. Ontology blank nodes stay apart from data blank nodes, and named-graph triples land in the
 * default graph.
 */
#include "engine/ontology.hpp"

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine::ontology {
namespace {

using namespace fixtures;

// data is taken by value and returned, so the caller's dataset is untouched. With the default
// empty data, the result is exactly what was copied.
rdf::Dataset inoculated(const rdf::Dataset& ontology, rdf::Dataset data = {}) {
  inoculate(data, ontology);
  return data;
}

// rdf:Property and the lowercase owl:class select nothing. For ex:D, rdfs:label and owl:versionIRI
// are copied triple by triple while its ex:note triple is left out.
TEST(Inoculate, SchemaStatementsAreSelectedByExactVocabulary) {
  const rdf::Dataset ontology = trig(R"(
    ex:P a rdf:Property .             # no rdf: name selects a triple
    ex:Q a owl:ObjectProperty .
    ex:C a rdfs:Class .
    ex:D rdfs:label "D" ; owl:versionIRI ex:v2 ; ex:note "not schema" .
    ex:E a ex:Thing .
    ex:F a owl:class .                # names match exactly
  )");
  EXPECT_TRUE(same_quads(inoculated(ontology), trig(R"(
    ex:Q a owl:ObjectProperty .
    ex:C a rdfs:Class .
    ex:D rdfs:label "D" ; owl:versionIRI ex:v2 .
  )")));
}

// Every schema class and property, spelled as the OWL and RDFS vocabularies spell them.
TEST(Inoculate, EverySchemaClassAndPropertySelects) {
  const std::string classes[] = {"rdfs:Class",
                                 "rdfs:Literal",
                                 "rdfs:Datatype",
                                 "rdfs:Resource",
                                 "rdfs:Container",
                                 "rdfs:ContainerMembershipProperty",
                                 "owl:Axiom",
                                 "owl:Class",
                                 "owl:DataRange",
                                 "owl:Annotation",
                                 "owl:AllDifferent",
                                 "owl:DeprecatedClass",
                                 "owl:NamedIndividual",
                                 "owl:Ontology",
                                 "owl:ObjectProperty",
                                 "owl:DatatypeProperty",
                                 "owl:OntologyProperty",
                                 "owl:Restriction",
                                 "owl:ReflexiveProperty",
                                 "owl:SymmetricProperty",
                                 "owl:AllDisjointClasses",
                                 "owl:AnnotationProperty",
                                 "owl:AsymmetricProperty",
                                 "owl:DeprecatedProperty",
                                 "owl:FunctionalProperty",
                                 "owl:TransitiveProperty",
                                 "owl:IrreflexiveProperty",
                                 "owl:InverseFunctionalProperty",
                                 "owl:NegativePropertyAssertion",
                                 "owl:AllDisjointProperties"};
  const std::string properties[] = {"rdfs:label",
                                    "rdfs:range",
                                    "rdfs:domain",
                                    "rdfs:member",
                                    "rdfs:comment",
                                    "rdfs:seeAlso",
                                    "rdfs:subClassOf",
                                    "rdfs:subPropertyOf",
                                    "rdfs:isDefinedBy",
                                    "owl:allValuesFrom",
                                    "owl:annotatedProperty",
                                    "owl:annotatedSource",
                                    "owl:annotatedTarget",
                                    "owl:assertionProperty",
                                    "owl:cardinality",
                                    "owl:complementOf",
                                    "owl:datatypeComplementOf",
                                    "owl:differentFrom",
                                    "owl:disjointUnionOf",
                                    "owl:disjointWith",
                                    "owl:distinctMembers",
                                    "owl:equivalentClass",
                                    "owl:equivalentProperty",
                                    "owl:hasKey",
                                    "owl:hasSelf",
                                    "owl:hasValue",
                                    "owl:intersectionOf",
                                    "owl:inverseOf",
                                    "owl:maxCardinality",
                                    "owl:maxQualifiedCardinality",
                                    "owl:members",
                                    "owl:minCardinality",
                                    "owl:minQualifiedCardinality",
                                    "owl:onClass",
                                    "owl:onDataRange",
                                    "owl:onDatatype",
                                    "owl:onProperties",
                                    "owl:onProperty",
                                    "owl:oneOf",
                                    "owl:propertyChainAxiom",
                                    "owl:propertyDisjointWith",
                                    "owl:qualifiedCardinality",
                                    "owl:sameAs",
                                    "owl:someValuesFrom",
                                    "owl:sourceIndividual",
                                    "owl:targetIndividual",
                                    "owl:targetValue",
                                    "owl:unionOf",
                                    "owl:withRestrictions",
                                    "owl:backwardCompatibleWith",
                                    "owl:deprecated",
                                    "owl:incompatibleWith",
                                    "owl:priorVersion",
                                    "owl:versionInfo",
                                    "owl:bottomDataProperty",
                                    "owl:topDataProperty",
                                    "owl:bottomObjectProperty",
                                    "owl:topObjectProperty",
                                    "owl:imports",
                                    "owl:versionIRI"};
  // The counts guard against a name dropping out of either list unnoticed.
  ASSERT_EQ(std::size(classes), 30u);
  ASSERT_EQ(std::size(properties), 60u);
  std::string document;
  // Each class becomes one typing triple of ex:x, and each property one triple of ex:x, so all 90
  // triples must be copied and the result must equal the input.
  for (const std::string& c : classes) document += "ex:x a " + c + " .\n";
  for (const std::string& p : properties) document += "ex:x " + p + " ex:y .\n";
  const rdf::Dataset ontology = trig(document);
  EXPECT_TRUE(same_quads(inoculated(ontology), ontology));
}

TEST(Inoculate, NothingToCopyAddsNothing) {
  // Neither ex:p nor ex:C is schema vocabulary, so the data stays empty.
  EXPECT_TRUE(inoculated(trig("ex:a ex:p ex:b . ex:b a ex:C .")).empty());
}

TEST(Inoculate, BlankNodeStructuresAreCopiedWhole) {
  const rdf::Dataset ontology = trig(R"(
    ex:C rdfs:subClassOf [ a owl:Restriction ; owl:onProperty ex:p ; owl:someValuesFrom ex:D ] .
    ex:U owl:unionOf ( ex:A ex:B ) .
    ex:A ex:note "member classes are copied as IRIs only" .
  )");
  // The restriction's blank node and the list's nodes come with their triples. ex:A, a list
  // member, is copied only as an IRI, and its ex:note triple stays behind.
  EXPECT_TRUE(same_quads(inoculated(ontology), trig(R"(
    ex:C rdfs:subClassOf [ a owl:Restriction ; owl:onProperty ex:p ; owl:someValuesFrom ex:D ] .
    ex:U owl:unionOf ( ex:A ex:B ) .
  )")));
}

TEST(Inoculate, NamedIndividualsBringWhatTheyReachThroughIris) {
  const rdf::Dataset ontology = trig(R"(
    ex:Alice a owl:NamedIndividual ; ex:knows ex:Bob ;
      ex:address [ ex:street "Main" ; ex:country ex:Norway ] .
    ex:Bob ex:name "Bob" ; ex:worksFor ex:Acme .
    ex:Acme ex:city "Oslo" .
    ex:Norway ex:capital ex:Oslo .   # reached through a blank node only
    ex:x ex:mentions ex:Alice ;      # a triple pointing at an individual is copied
      ex:other ex:y .                # the rest of its subject is not
  )");
  // From ex:Alice, the IRIs ex:Bob and ex:Acme bring their own triples. The blank address node
  // comes with its triples, but ex:Norway, reached only through it, does not bring ex:capital.
  EXPECT_TRUE(same_quads(inoculated(ontology), trig(R"(
    ex:Alice a owl:NamedIndividual ; ex:knows ex:Bob ;
      ex:address [ ex:street "Main" ; ex:country ex:Norway ] .
    ex:Bob ex:name "Bob" ; ex:worksFor ex:Acme .
    ex:Acme ex:city "Oslo" .
    ex:x ex:mentions ex:Alice .
  )")));
}

TEST(Inoculate, BlankIndividualsAndCyclesEnd) {
  const rdf::Dataset ontology = trig(R"(
    _:i a owl:NamedIndividual ; ex:p ex:a .
    ex:a ex:p ex:b .
    ex:b ex:p ex:a ; ex:q _:i .
  )");
  // A blank-node individual, the loop between ex:a and ex:b, and the link back to _:i must all be
  // copied once, with the walk ending.
  EXPECT_TRUE(same_quads(inoculated(ontology), ontology));
}

TEST(Inoculate, OntologyBlankNodesNeverMergeWithDataBlankNodes) {
  const rdf::Dataset ontology = trig("ex:C rdfs:subClassOf _:b0 . _:b0 owl:onProperty ex:p .");
  const rdf::Dataset data = inoculated(ontology, trig(R"(_:b0 ex:value "data" .)"));
  // The expected dataset has two different blank nodes, so the copied restriction node must not be
  // joined to the data's own _:b0.
  EXPECT_TRUE(same_quads(data, trig(R"(
    _:b0 ex:value "data" .
    ex:C rdfs:subClassOf _:fresh .
    _:fresh owl:onProperty ex:p .
  )")));
}

TEST(Inoculate, NamedGraphsOfTheOntologyCountAndLandInTheDefaultGraph) {
  const rdf::Dataset ontology = trig(R"(
    ex:g { ex:C a owl:Class ; rdfs:subClassOf ex:D . }
    ex:C rdfs:subClassOf ex:D .
  )");
  // The named-graph copy and the default-graph triples are the same once moved, and the expected
  // result holds each triple once.
  EXPECT_TRUE(same_quads(inoculated(ontology), trig("ex:C a owl:Class ; rdfs:subClassOf ex:D .")));
}

}  // namespace
}  // namespace engine::ontology
