#pragma once

// Data shared by the inference tests.

#include <string_view>

namespace engine::fixtures {

// Every OWL RL rule shape at least once, with facts that arrive over several iterations.
inline constexpr std::string_view kOntology = R"(
    ex:Person owl:equivalentClass ex:Human . ex:Human rdfs:subClassOf ex:Agent .
    ex:Parent owl:intersectionOf (ex:Person ex:HasChild) .
    ex:HasChild owl:onProperty ex:hasChild ; owl:someValuesFrom owl:Thing .
    ex:Pet owl:unionOf (ex:Dog ex:Cat) . ex:Colour owl:oneOf (ex:red ex:blue) .
    ex:Owner owl:onProperty ex:owns ; owl:allValuesFrom ex:Pet .
    ex:RedThing owl:onProperty ex:colour ; owl:hasValue ex:red .
    ex:One owl:onProperty ex:mother ; owl:maxCardinality "1"^^xsd:nonNegativeInteger .
    ex:hasChild owl:inverseOf ex:hasParent . ex:ancestor a owl:TransitiveProperty .
    ex:hasParent rdfs:subPropertyOf ex:ancestor . ex:friend a owl:SymmetricProperty .
    ex:id a owl:InverseFunctionalProperty . ex:spouse a owl:FunctionalProperty .
    ex:grandparent owl:propertyChainAxiom (ex:hasParent ex:hasParent) .
    ex:Human owl:hasKey (ex:ssn) . ex:knows owl:equivalentProperty ex:friend .
    ex:owns rdfs:domain ex:Owner ; rdfs:range ex:Thing .
    ex:ann a ex:Person ; ex:hasChild ex:bob ; ex:friend ex:cat ; ex:id "1" ; ex:ssn 7 .
    ex:anne ex:id "1" ; a ex:Human ; ex:ssn 7 .
    ex:bob ex:hasChild ex:cy ; ex:owns ex:rex ; ex:colour ex:red ; ex:spouse ex:dee, ex:di .
    ex:cy a ex:One ; ex:mother ex:m1, ex:m2 .
    ex:rex a ex:Dog . ex:x a ex:RedThing .
    ex:g { ex:cy ex:knows ex:ann . }
)";

// owl:sameAs in the shapes its replacement rules must handle: links written either way round, a
// literal equal (which links nothing and is never a subject), a predicate equal to owl:sameAs
// (its triples link too), a blank node equal to a predicate (never written as one), equal
// classes, and equalities that a functional property derives over several iterations.
inline constexpr std::string_view kEqualities = R"(
    ex:a owl:sameAs ex:b . ex:c owl:sameAs ex:b . ex:c owl:sameAs ex:d .
    ex:a ex:p ex:o . ex:s ex:p ex:d . ex:s ex:r ex:c .
    ex:c owl:sameAs "lit" . ex:l1 owl:sameAs "lit" .
    ex:alias owl:sameAs owl:sameAs . ex:e ex:alias ex:f . ex:f ex:q "v" .
    ex:p owl:sameAs ex:p2 , _:bp .
    ex:fp a owl:FunctionalProperty . ex:m ex:fp ex:n1 , ex:n2 .
    ex:n1 ex:fp ex:k1 . ex:n2 ex:fp ex:k2 . ex:k1 ex:fp ex:j1 . ex:k2 ex:fp ex:j2 .
    ex:C owl:sameAs ex:D . ex:x a ex:C . ex:D rdfs:subClassOf ex:E .
    ex:g1 { ex:e owl:sameAs ex:j1 . }
)";

// owl:TransitiveProperty in the shapes its closure must handle: a chain ending in a literal, a
// cycle with a way out, a loop on one node, a property already transitive, a property typed
// transitive only in a later iteration, and triples of a transitive property that other rules
// add over several iterations (a subproperty, an inverse, an equal node, a named graph).
inline constexpr std::string_view kTransitivity = R"(
    ex:anc a owl:TransitiveProperty .
    ex:a ex:anc ex:b . ex:b ex:anc ex:c . ex:c ex:anc ex:d . ex:d ex:anc "end" .
    ex:loop a owl:TransitiveProperty .
    ex:l1 ex:loop ex:l2 . ex:l2 ex:loop ex:l3 . ex:l3 ex:loop ex:l1 , ex:out .
    ex:self a owl:TransitiveProperty . ex:s ex:self ex:s .
    ex:closed a owl:TransitiveProperty . ex:k1 ex:closed ex:k2 , ex:k3 . ex:k2 ex:closed ex:k3 .
    ex:TP rdfs:subClassOf owl:TransitiveProperty . ex:late a ex:TP .
    ex:x1 ex:late ex:x2 . ex:x2 ex:late ex:x3 . ex:x3 ex:late ex:x4 .
    ex:parent rdfs:subPropertyOf ex:anc . ex:d ex:parent ex:e .
    ex:child owl:inverseOf ex:anc . ex:f ex:child ex:a .
    ex:c owl:sameAs ex:c2 . ex:c2 ex:anc ex:z .
    ex:g2 { ex:z ex:anc ex:zz . ex:zz ex:parent ex:a . }
)";

}  // namespace engine::fixtures
