/*
 * Derives the OWL RL consequences of owl:propertyChainAxiom and owl:hasKey by reading each axiom's
 * RDF list and walking the default graph directly. Each derived triple goes to `out` without being
 * inserted. list_axioms gathers the axioms from any graph, turns members into optional ids, and
 * rejects non-IRI members (and, for chains, non-IRI subjects) with an invalid error. The two
 * derivers then work on those lists with hash sets of frontier nodes or candidate instances, and
 * repeated outputs are not filtered here.
 */
#include "engine/inference/list_rules.hpp"

#include <string>
#include <vector>

#include "engine/path/rdf_list.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::inference {

namespace {

using rdf::TermId;

const std::string kPropertyChainAxiom = std::string(rdf::vocab::kOwl) + "propertyChainAxiom";
const std::string kHasKey = std::string(rdf::vocab::kOwl) + "hasKey";

// A list read from the dataset, as the ids of its members; a member the dataset does not hold
// has no id and so reaches nothing.
struct ListAxiom {
  TermId subject;
  std::vector<std::optional<TermId>> members;
};

// Every (subject, list) of the predicate in any graph, members checked to be IRIs; with a
// subject message, subjects too.
Result<std::vector<ListAxiom>> list_axioms(const rdf::Dataset& dataset, std::string_view predicate,
                                           std::string_view member_message,
                                           std::optional<std::string_view> subject_message) {
  std::vector<ListAxiom> axioms;
  const auto predicate_id = dataset.find(rdf::TermView::iri(predicate));
  // A predicate the dataset never interned cannot occur in any quad, so there are no axioms to
  // read.
  if (!predicate_id) return axioms;
  std::vector<rdf::QuadIds> quads;
  dataset.for_each({rdf::kAny, *predicate_id, rdf::kAny, rdf::kAny},
                   [&](const rdf::QuadIds& q) { quads.push_back(q); });
  for (const rdf::QuadIds& quad : quads) {
    if (subject_message && !dataset.term(quad.s).is_iri()) {
      return fail(Error::invalid(std::string(*subject_message)));
    }
    // The list is read from the object term; a malformed list makes VB_TRY pass its error to the
    // caller.
    auto members = VB_TRY(path::rdf_list(dataset, dataset.term(quad.o)));
    ListAxiom axiom{quad.s, {}};
    for (const rdf::Term& member : members) {
      if (!member.is_iri()) return fail(Error::invalid(std::string(member_message)));
      // find yields no id for a member IRI the dataset has not interned; it stays in the list as
      // an empty entry so the members keep their positions.
      axiom.members.push_back(dataset.find(member));
    }
    // An empty list derives nothing and is dropped, which lets both derivers read front() and
    // assume at least one member.
    if (!axiom.members.empty()) axioms.push_back(std::move(axiom));
  }
  return axioms;
}

// Objects of (subject, predicate) in the default graph only, repeats included as the dataset
// yields them.
std::vector<TermId> objects(const rdf::Dataset& dataset, TermId subject, TermId predicate) {
  std::vector<TermId> out;
  dataset.for_each({subject, predicate, rdf::kAny, rdf::kDefaultGraph},
                   [&](const rdf::QuadIds& q) { out.push_back(q.o); });
  return out;
}

}  // namespace

Result<void> derive_property_chains(const rdf::Dataset& dataset, const Derived& out) {
  auto chains =
      VB_TRY(list_axioms(dataset, kPropertyChainAxiom, "Property chain members must be IRIs",
                         "Property chain predicate must be an IRI"));
  for (const ListAxiom& chain : chains) {
    const auto& first = chain.members.front();
    // A first property with no id has no triples, so no chain through it can start.
    if (!first) continue;
    // Only subjects of the first property reach anything, so only they are walked.
    rdf::HashSet<TermId> starts;
    dataset.for_each({rdf::kAny, *first, rdf::kAny, rdf::kDefaultGraph},
                     [&](const rdf::QuadIds& q) { starts.insert(q.s); });
    for (TermId x : starts) {
      // nodes is the frontier after each member, and the loop walks the first property again from
      // x. For a chain (p q) with (x p a) and (a q b), nodes goes {x} -> {a} -> {b}, and (x, P, b)
      // is emitted with P the chain's subject.
      rdf::HashSet<TermId> nodes{x};
      for (const auto& member : chain.members) {
        rdf::HashSet<TermId> next;
        // A member with no id leaves next empty, which ends the walk for x.
        if (member) {
          for (TermId node : nodes) {
            for (TermId o : objects(dataset, node, *member)) next.insert(o);
          }
        }
        nodes = std::move(next);
        if (nodes.empty()) break;
      }
      for (TermId z : nodes) out(x, chain.subject, z);
    }
  }
  return {};
}

Result<void> derive_keys(const rdf::Dataset& dataset, rdf::TermId same_as, const Derived& out) {
  auto keys = VB_TRY(list_axioms(dataset, kHasKey, "Key properties must be IRIs", std::nullopt));
  if (keys.empty()) return {};
  const auto type = dataset.find(rdf::TermView::iri(rdf::vocab::kRdfType));
  if (!type) return {};
  for (const ListAxiom& key : keys) {
    // members are the subjects typed with the key's class in the default graph; only they can be
    // candidates.
    rdf::HashSet<TermId> members;
    dataset.for_each({rdf::kAny, *type, key.subject, rdf::kDefaultGraph},
                     [&](const rdf::QuadIds& q) { members.insert(q.s); });
    for (TermId x : members) {
      rdf::HashSet<TermId> candidates;
      // candidates becomes the intersection, over the key properties, of the other members that
      // share at least one value with x. With key (p q) and (x p 1), (y p 1), (z p 1), (x q 2), (y
      // q 2), it is {y, z} after p and {y} after q, so (x, owl:sameAs, y) is emitted, and (y,
      // owl:sameAs, x) later when y is x.
      bool first = true;
      for (const auto& property : key.members) {
        rdf::HashSet<TermId> sharing;
        // A key property with no id gives an empty set, which empties the candidates.
        if (property) {
          for (TermId value : objects(dataset, x, *property)) {
            dataset.for_each({rdf::kAny, *property, value, rdf::kDefaultGraph},
                             [&](const rdf::QuadIds& q) {
                               if (q.s != x && members.contains(q.s)) sharing.insert(q.s);
                             });
          }
        }
        if (first) {
          candidates = std::move(sharing);
          first = false;
        } else {
          erase_if(candidates, [&](TermId y) { return !sharing.contains(y); });
        }
        // Once no candidate is left, no later property can add one back.
        if (candidates.empty()) break;
      }
      for (TermId y : candidates) out(x, same_as, y);
    }
  }
  return {};
}

}  // namespace engine::inference
