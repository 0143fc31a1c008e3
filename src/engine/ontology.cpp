/*
 * Copies part of an ontology into a dataset's default graph. Schema works out which triples count:
 * rdf:type triples naming known RDFS or OWL classes, triples whose predicate is a known RDFS or
 * OWL property, and triples pointing at a subject typed owl:NamedIndividual. select_schema_triples
 * copies those. Copies then maps ontology ids to data ids and queues each blank node it meets.
 * copy_closure drains that queue, copying every triple of each queued node, and from named
 * individuals it follows IRI objects further. All triples are buffered and inserted together at
 * commit.
 */
#include "engine/ontology.hpp"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graph/union_view.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::ontology {

namespace {

using IdSet = rdf::HashSet<rdf::TermId>;

// rdf:type objects that make a triple part of the schema.
constexpr std::array<std::string_view, 6> kRdfsSchemaClasses = {
    "Class", "Literal", "Datatype", "Resource", "Container", "ContainerMembershipProperty"};
constexpr std::array<std::string_view, 24> kOwlSchemaClasses = {"Axiom",
                                                                "Class",
                                                                "DataRange",
                                                                "Annotation",
                                                                "AllDifferent",
                                                                "DeprecatedClass",
                                                                "NamedIndividual",
                                                                "Ontology",
                                                                "ObjectProperty",
                                                                "DatatypeProperty",
                                                                "OntologyProperty",
                                                                "Restriction",
                                                                "ReflexiveProperty",
                                                                "SymmetricProperty",
                                                                "AllDisjointClasses",
                                                                "AnnotationProperty",
                                                                "AsymmetricProperty",
                                                                "DeprecatedProperty",
                                                                "FunctionalProperty",
                                                                "TransitiveProperty",
                                                                "IrreflexiveProperty",
                                                                "InverseFunctionalProperty",
                                                                "NegativePropertyAssertion",
                                                                "AllDisjointProperties"};

// Predicates that make a triple part of the schema.
constexpr std::array<std::string_view, 9> kRdfsSchemaProperties = {
    "label",   "range",      "domain",        "member",     "comment",
    "seeAlso", "subClassOf", "subPropertyOf", "isDefinedBy"};
constexpr std::array<std::string_view, 51> kOwlSchemaProperties = {"allValuesFrom",
                                                                   "annotatedProperty",
                                                                   "annotatedSource",
                                                                   "annotatedTarget",
                                                                   "assertionProperty",
                                                                   "cardinality",
                                                                   "complementOf",
                                                                   "datatypeComplementOf",
                                                                   "differentFrom",
                                                                   "disjointUnionOf",
                                                                   "disjointWith",
                                                                   "distinctMembers",
                                                                   "equivalentClass",
                                                                   "equivalentProperty",
                                                                   "hasKey",
                                                                   "hasSelf",
                                                                   "hasValue",
                                                                   "intersectionOf",
                                                                   "inverseOf",
                                                                   "maxCardinality",
                                                                   "maxQualifiedCardinality",
                                                                   "members",
                                                                   "minCardinality",
                                                                   "minQualifiedCardinality",
                                                                   "onClass",
                                                                   "onDataRange",
                                                                   "onDatatype",
                                                                   "onProperties",
                                                                   "onProperty",
                                                                   "oneOf",
                                                                   "propertyChainAxiom",
                                                                   "propertyDisjointWith",
                                                                   "qualifiedCardinality",
                                                                   "sameAs",
                                                                   "someValuesFrom",
                                                                   "sourceIndividual",
                                                                   "targetIndividual",
                                                                   "targetValue",
                                                                   "unionOf",
                                                                   "withRestrictions",
                                                                   "backwardCompatibleWith",
                                                                   "deprecated",
                                                                   "incompatibleWith",
                                                                   "priorVersion",
                                                                   "versionInfo",
                                                                   "bottomDataProperty",
                                                                   "topDataProperty",
                                                                   "bottomObjectProperty",
                                                                   "topObjectProperty",
                                                                   "imports",
                                                                   "versionIRI"};

// The ids of the names the ontology uses; names it never mentions cannot select anything.
template <std::size_t N>
void add_known(const rdf::Dataset& ontology, std::string_view name_space,
               const std::array<std::string_view, N>& local_names, IdSet& ids) {
  // Local names the ontology never interns are skipped, so each set holds only ids that its
  // triples can carry.
  for (std::string_view local : local_names) {
    // The full IRI is the namespace string followed directly by the local name.
    const std::string iri = std::string(name_space) + std::string(local);
    if (auto id = ontology.find(rdf::TermView::iri(iri))) ids.insert(*id);
  }
}

// Empty when the ontology has no such IRI among its terms, so callers must test before use.
std::optional<rdf::TermId> find_iri(const rdf::Dataset& dataset, std::string_view iri) {
  return dataset.find(rdf::TermView::iri(iri));
}

// The copy state of one call: the data node of every ontology blank node met, and the nodes whose
// descriptions are still to be copied (with whether IRI objects met there are followed too).
class Copies {
 public:
  // Only references are held: both datasets must outlive the Copies object.
  Copies(const rdf::Dataset& ontology, rdf::Dataset& data) : ontology_(ontology), data_(data) {}

  // The data node for an ontology subject; a blank node is queued for description every time.
  rdf::TermId subject(rdf::TermId node) {
    // A non-blank subject is the same term interned in the data and is not queued; IRIs are
    // described only when copy_closure reaches them through a named individual.
    if (!ontology_.term(node).is_blank()) return translate(node);
    // Queued without follow: a blank node's own triples are copied, but IRIs it points to are not
    // walked; repeats are dropped by copy_closure's visited set.
    pending.emplace_back(node, false);
    // The first meeting makes a fresh data blank node; later meetings reuse it, so within one call
    // an ontology blank node maps to exactly one data node.
    auto [it, added] = labels.try_emplace(node);
    if (added) it->second = data_.fresh_blank_node();
    return it->second;
  }

  // The data term for an object: a blank node as subject() maps it, any other term itself.
  rdf::TermId object(rdf::TermId node) {
    // Blank objects go through subject() so their descriptions are queued too, which pulls in
    // blank-node structures such as lists under a copied axiom.
    return ontology_.term(node).is_blank() ? subject(node) : translate(node);
  }

  void write(rdf::TermId subject, rdf::TermId predicate, rdf::TermId object) {
    // Subject and object arrive already as data ids; only the predicate still needs translating,
    // and every copy lands in the default graph.
    written_.push_back({subject, translate(predicate), object, rdf::kDefaultGraph});
  }

  // Before this, the data gains only interned terms and fresh blank nodes, not triples.
  void commit() { data_.insert_all(written_); }

  rdf::HashMap<rdf::TermId, rdf::TermId> labels;
  // Each entry is a node still to describe, with whether IRI objects met in its description are
  // queued in turn.
  std::deque<std::pair<rdf::TermId, bool>> pending;

 private:
  rdf::TermId translate(rdf::TermId node) {
    auto [it, added] = translated_.try_emplace(node);
    // The cache means each ontology term is interned into the data once per call.
    if (added) it->second = data_.intern(ontology_.term(node));
    return it->second;
  }

  const rdf::Dataset& ontology_;
  rdf::Dataset& data_;
  rdf::HashMap<rdf::TermId, rdf::TermId> translated_;
  std::vector<rdf::QuadIds> written_;
};

struct Schema {
  std::optional<rdf::TermId> type;
  IdSet classes, properties, individuals;

  // Without rdf:type in the ontology, no triple is selected by its class and no individual is
  // found.
  explicit Schema(const rdf::Dataset& ontology) : type(find_iri(ontology, rdf::vocab::kRdfType)) {
    add_known(ontology, rdf::vocab::kRdfs, kRdfsSchemaClasses, classes);
    add_known(ontology, rdf::vocab::kOwl, kOwlSchemaClasses, classes);
    add_known(ontology, rdf::vocab::kRdfs, kRdfsSchemaProperties, properties);
    add_known(ontology, rdf::vocab::kOwl, kOwlSchemaProperties, properties);
    const auto named_individual =
        find_iri(ontology, std::string(rdf::vocab::kOwl) + "NamedIndividual");
    // Either id missing means no triple can type a named individual, so the set stays empty.
    if (!type || !named_individual) return;
    ontology.for_each({.p = *type, .o = *named_individual, .g = rdf::kDefaultGraph},
                      [&](const rdf::QuadIds& q) { individuals.insert(q.s); });
  }

  bool selects(const rdf::QuadIds& q) const {
    // Comparing a TermId with the optional is true only when rdf:type was found and matches. E.g.
    // `ex:C rdf:type owl:Class` is picked by its class, `ex:C rdfs:subClassOf ex:D` by its
    // predicate, and `ex:x ex:knows ex:i` when ex:i is a named individual.
    return (q.p == type && classes.contains(q.o)) || properties.contains(q.p) ||
           individuals.contains(q.o);
  }
};

void select_schema_triples(const rdf::Dataset& ontology, const Schema& schema, Copies& copies) {
  // Only the default graph is read; inoculate hands in a union view when the ontology has named
  // graphs.
  ontology.for_each({.g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
    if (!schema.selects(q)) return;
    // The subject is taken in its own statement because argument evaluation order is unspecified,
    // which fixes the order in which fresh blank nodes are made.
    const rdf::TermId subject = copies.subject(q.s);
    copies.write(subject, q.p, copies.object(q.o));
  });
}

// Describes every queued node once per follow flag; named individuals follow IRI objects.
void copy_closure(const rdf::Dataset& ontology, Copies& copies) {
  // Keyed by node and flag, so a node first described unfollowed is described again when later
  // reached as followed.
  rdf::HashSet<std::pair<rdf::TermId, bool>> visited;
  while (!copies.pending.empty()) {
    // The pair is copied out before pop_front, which would otherwise leave a dangling reference.
    const auto [node, follow] = copies.pending.front();
    copies.pending.pop_front();
    if (!visited.emplace(node, follow).second) continue;
    // For a blank node this also queues (node, false) again, which the visited set drops once that
    // pair has been described.
    const rdf::TermId subject = copies.subject(node);
    ontology.for_each({.s = node, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
      // Only IRI objects are followed, and they are followed in turn, so the walk spans every IRI
      // reachable from a named individual; blank objects are queued unfollowed by object().
      if (follow && ontology.term(q.o).is_iri()) copies.pending.emplace_back(q.o, true);
      copies.write(subject, q.p, copies.object(q.o));
    });
  }
}

// The order matters: schema triples and the individuals' descriptions share one Copies, so a blank
// node met in both maps to the same fresh node, and nothing reaches the data until commit.
void inoculate_from(rdf::Dataset& data, const rdf::Dataset& ontology) {
  const Schema schema(ontology);
  Copies copies(ontology, data);
  select_schema_triples(ontology, schema, copies);
  // Named individuals seed the walk with follow set, unlike blank nodes queued while selecting.
  for (rdf::TermId individual : schema.individuals) copies.pending.emplace_back(individual, true);
  copy_closure(ontology, copies);
  copies.commit();
}

}  // namespace

void inoculate(rdf::Dataset& data, const rdf::Dataset& ontology) {
  // Every triple of every graph counts as the ontology's own; without named graphs the ontology
  // already is its union view.
  if (ontology.named_graphs_size() == 0) return inoculate_from(data, ontology);
  inoculate_from(data, graph::with_union(ontology));
}

}  // namespace engine::ontology
