/*
 * Holds the built-in rule sets as pairs of CONSTRUCT template and WHERE body, written in SPARQL
 * syntax that uses the rdf, rdfs, owl and xsd prefixes. rule_query_text joins one pair with those
 * prefix declarations into a complete CONSTRUCT query, ready to be parsed and passed to
 * translate_rule. The RDFS set has 11 rules and the OWL RL set has 47, each exposed as a span over
 * a static array.
 */
#include "engine/inference/rule_texts.hpp"

#include <array>

namespace engine::inference {

namespace {

// Each entry is {head, body}; e.g. the second rule types every subject with the domain class of
// its predicate. The reflexive subPropertyOf rule only fires on rdf:Property typings, which the
// first rule derives in an earlier iteration.
constexpr std::array<RuleText, 11> kRdfsRules = {{
    {"?p a rdf:Property", "?s ?p ?o"},
    {"?s a ?c", "?p rdfs:domain ?c . ?s ?p ?o"},
    {"?o a ?c", "?p rdfs:range ?c . ?s ?p ?o"},
    {"?p rdfs:subPropertyOf ?r", "?p rdfs:subPropertyOf ?q . ?q rdfs:subPropertyOf ?r"},
    {"?p rdfs:subPropertyOf ?p", "?p a rdf:Property"},
    {"?s ?q ?o", "?p rdfs:subPropertyOf ?q . ?s ?p ?o"},
    {"?c rdfs:subClassOf rdfs:Resource, ?c", "?c a rdfs:Class"},
    {"?s a ?d", "?c rdfs:subClassOf ?d . ?s a ?c"},
    {"?a rdfs:subClassOf ?c", "?a rdfs:subClassOf ?b . ?b rdfs:subClassOf ?c"},
    {"?p rdfs:subPropertyOf rdfs:member", "?p a rdfs:ContainerMembershipProperty"},
    {"?d rdfs:subClassOf rdfs:Literal", "?d a rdfs:Datatype"},
}};

constexpr std::array<RuleText, 47> kOwlRlRules = {{
    {"?s owl:sameAs ?s . ?p owl:sameAs ?p . ?o owl:sameAs ?o", "?s ?p ?o"},
    {"?y owl:sameAs ?x", "?x owl:sameAs ?y"},
    {"?x owl:sameAs ?z", "?x owl:sameAs ?y . ?y owl:sameAs ?z"},
    {"?y ?p ?o", "?x owl:sameAs ?y . ?x ?p ?o"},
    {"?s ?q ?o", "?p owl:sameAs ?q . ?s ?p ?o"},
    {"?s ?p ?y", "?x owl:sameAs ?y . ?s ?p ?x"},
    {"?s a ?c", "?p rdfs:domain ?c . ?s ?p ?o"},
    {"?o a ?c", "?p rdfs:range ?c . ?s ?p ?o"},
    {"?y owl:sameAs ?z", "?p a owl:FunctionalProperty . ?x ?p ?y, ?z"},
    {"?x owl:sameAs ?y", "?p a owl:InverseFunctionalProperty . ?x ?p ?z . ?y ?p ?z"},
    {"?y ?p ?x", "?p a owl:SymmetricProperty . ?x ?p ?y"},
    {"?x ?p ?z", "?p a owl:TransitiveProperty . ?x ?p ?y . ?y ?p ?z"},
    {"?x ?q ?y", "?p rdfs:subPropertyOf ?q . ?x ?p ?y"},
    {"?p rdfs:subPropertyOf ?q . ?q rdfs:subPropertyOf ?p",
     "?p owl:equivalentProperty ?q FILTER(!sameTerm(?p, ?q))"},
    {"?y ?q ?x", "?p owl:inverseOf ?q . ?x ?p ?y"},
    {"?y ?p ?x", "?p owl:inverseOf ?q . ?x ?q ?y"},
    {"?x a ?d", "?c rdfs:subClassOf ?d . ?x a ?c"},
    {"?c rdfs:subClassOf ?d . ?d rdfs:subClassOf ?c",
     "?c owl:equivalentClass ?d FILTER(!sameTerm(?c, ?d))"},
    {"?x a ?member", "?c owl:intersectionOf ?list . ?list rdf:rest*/rdf:first ?member . ?x a ?c"},
    {"?x a ?c",
     "?c owl:intersectionOf ?list . ?x a ?any FILTER NOT EXISTS { ?list rdf:rest*/rdf:first "
     "?member FILTER NOT EXISTS { ?x a ?member } }"},
    {"?x a ?c", "?c owl:unionOf ?list . ?list rdf:rest*/rdf:first ?member . ?x a ?member"},
    {"?x a ?c", "?c owl:oneOf ?list . ?list rdf:rest*/rdf:first ?x"},
    {"?x a ?r", "?r owl:onProperty ?p ; owl:someValuesFrom ?c . ?x ?p ?y . ?y a ?c"},
    {"?x a ?r", "?r owl:onProperty ?p ; owl:someValuesFrom owl:Thing . ?x ?p ?y"},
    {"?y a ?c", "?r owl:onProperty ?p ; owl:allValuesFrom ?c . ?x a ?r ; ?p ?y"},
    {"?x ?p ?v", "?r owl:onProperty ?p ; owl:hasValue ?v . ?x a ?r"},
    {"?x a ?r", "?r owl:onProperty ?p ; owl:hasValue ?v . ?x ?p ?v"},
    {"?y owl:sameAs ?z",
     "?r owl:onProperty ?p ; owl:maxCardinality ?n . FILTER(?n = 1) ?x a ?r ; ?p ?y, ?z"},
    {"?y owl:sameAs ?z",
     "?r owl:onProperty ?p ; owl:maxQualifiedCardinality ?n ; owl:onClass ?c . FILTER(?n = 1) "
     "?x a ?r ; ?p ?y, ?z . ?y a ?c . ?z a ?c"},
    {"?y owl:sameAs ?z",
     "?r owl:onProperty ?p ; owl:maxQualifiedCardinality ?n ; owl:onClass owl:Thing . FILTER(?n "
     "= 1) ?x a ?r ; ?p ?y, ?z"},
    {"?c rdfs:subClassOf ?c, owl:Thing ; owl:equivalentClass ?c . owl:Nothing rdfs:subClassOf ?c",
     "?c a owl:Class"},
    {"?a rdfs:subClassOf ?c",
     "?a rdfs:subClassOf ?b . ?b rdfs:subClassOf ?c FILTER(!sameTerm(?a, ?c))"},
    {"?a owl:equivalentClass ?b", "?a rdfs:subClassOf ?b . ?b rdfs:subClassOf ?a"},
    {"?p rdfs:subPropertyOf ?p ; owl:equivalentProperty ?p",
     "{ ?p a owl:ObjectProperty } UNION { ?p a owl:DatatypeProperty } UNION { ?p a rdf:Property "
     "}"},
    {"?a rdfs:subPropertyOf ?c",
     "?a rdfs:subPropertyOf ?b . ?b rdfs:subPropertyOf ?c FILTER(!sameTerm(?a, ?c))"},
    {"?a owl:equivalentProperty ?b",
     "?a rdfs:subPropertyOf ?b . ?b rdfs:subPropertyOf ?a FILTER(!sameTerm(?a, ?b))"},
    {"?p rdfs:domain ?d", "?p rdfs:domain ?c . ?c rdfs:subClassOf ?d"},
    {"?p rdfs:domain ?c", "?p rdfs:subPropertyOf ?q . ?q rdfs:domain ?c"},
    {"?p rdfs:range ?d", "?p rdfs:range ?c . ?c rdfs:subClassOf ?d"},
    {"?p rdfs:range ?c", "?p rdfs:subPropertyOf ?q . ?q rdfs:range ?c"},
    {"?r rdfs:subClassOf ?s",
     "?r owl:hasValue ?v ; owl:onProperty ?p . ?s owl:hasValue ?v ; owl:onProperty ?q . ?p "
     "rdfs:subPropertyOf ?q"},
    {"?r rdfs:subClassOf ?s",
     "?r owl:someValuesFrom ?c ; owl:onProperty ?p . ?s owl:someValuesFrom ?d ; owl:onProperty ?p "
     ". ?c rdfs:subClassOf ?d"},
    {"?r rdfs:subClassOf ?s",
     "?r owl:someValuesFrom ?c ; owl:onProperty ?p . ?s owl:someValuesFrom ?c ; owl:onProperty ?q "
     ". ?p rdfs:subPropertyOf ?q"},
    {"?r rdfs:subClassOf ?s",
     "?r owl:allValuesFrom ?c ; owl:onProperty ?p . ?s owl:allValuesFrom ?d ; owl:onProperty ?p . "
     "?c rdfs:subClassOf ?d"},
    {"?r rdfs:subClassOf ?s",
     "?r owl:allValuesFrom ?c ; owl:onProperty ?p . ?s owl:allValuesFrom ?c ; owl:onProperty ?q . "
     "?q rdfs:subPropertyOf ?p"},
    {"?c rdfs:subClassOf ?member",
     "?c owl:intersectionOf ?list . ?list rdf:rest*/rdf:first ?member"},
    {"?member rdfs:subClassOf ?c", "?c owl:unionOf ?list . ?list rdf:rest*/rdf:first ?member"},
}};

}  // namespace

// The text ends without a newline; rule_query_text adds one before CONSTRUCT.
const std::string_view rule_prefixes =
    "PREFIX rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#>\n"
    "PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#>\n"
    "PREFIX owl: <http://www.w3.org/2002/07/owl#>\n"
    "PREFIX xsd: <http://www.w3.org/2001/XMLSchema#>";

// The returned spans view static arrays, so they stay valid for the whole run.
std::span<const RuleText> rdfs_rules() {
  return kRdfsRules;
}

std::span<const RuleText> owl_rl_rules() {
  return kOwlRlRules;
}

// {"?y owl:sameAs ?x", "?x owl:sameAs ?y"} becomes the prefix lines, a newline, then "CONSTRUCT {
// ?y owl:sameAs ?x } WHERE { ?x owl:sameAs ?y }".
std::string rule_query_text(const RuleText& rule) {
  std::string text(rule_prefixes);
  text.append("\nCONSTRUCT { ").append(rule.head).append(" } WHERE { ");
  text.append(rule.body).append(" }");
  return text;
}

}  // namespace engine::inference
