#pragma once

#include <array>
#include <vector>

#include "engine/inference/delta.hpp"
#include "engine/inference/rule_join.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"

namespace engine::inference {

// owl:sameAs kept as equivalence classes of terms, in place of the rules that state its symmetry,
// its transitivity and the replacement of equals in subject, predicate and object position. As
// joins those rules meet every pair of a class with every other member, cubic in the class; here
// the classes are union-find sets grown from the sameAs triples, and each triple is written out
// once for every combination of the members of its terms' classes, so the work follows the
// triples derived.
//
// The triples are the ones the rules derive: two resources are in one class when sameAs triples
// link them either way round (a predicate in the class of owl:sameAs links like owl:sameAs); a
// literal that a class member is sameAs goes with every member in object position but links
// nothing, since no triple has a literal subject; only IRIs replace a predicate.
class SameAsClasses {
 public:
  explicit SameAsClasses(rdf::TermId same_as) : same_as_(same_as) {}

  // Derives, from the dataset at the start of an iteration, every triple that replacing equals
  // by equals gives and the dataset lacks. `delta` holds the triples the last iteration added;
  // none means all of the dataset is new.
  void derive(const rdf::Dataset& dataset, const Delta* delta, const Derived& out);

 private:
  using Key = std::array<rdf::TermId, 3>;  // the classes of subject, predicate and object

  rdf::TermId find(rdf::TermId term);
  void unite(rdf::TermId a, rdf::TermId b);
  void link(const rdf::Dataset& dataset, rdf::TermId s, rdf::TermId p, rdf::TermId o);
  void link_new_sameas_predicates(const rdf::Dataset& dataset);
  Key key(const rdf::Dataset& dataset, rdf::TermId s, rdf::TermId p, rdf::TermId o);
  bool plain(const Key& key) const;
  void expand(const rdf::Dataset& dataset, const Key& key, const Derived& out);

  rdf::TermId same_as_;
  // Only terms that some link reached have an entry; any other term is a class of its own.
  rdf::HashMap<rdf::TermId, rdf::TermId> parent_;
  // Per class representative: its members (from two up) and the literals it is sameAs.
  rdf::HashMap<rdf::TermId, std::vector<rdf::TermId>> members_;
  rdf::HashMap<rdf::TermId, rdf::HashSet<rdf::TermId>> literals_;
  // The predicates of owl:sameAs's class whose triples have been read as links.
  rdf::HashSet<rdf::TermId> linking_predicates_;
  // Representatives whose class gained members or literals in this iteration.
  std::vector<rdf::TermId> changed_;
  // Keys written out in full since their classes last changed.
  rdf::HashSet<Key> expanded_;
};

}  // namespace engine::inference
