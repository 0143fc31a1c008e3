#include "engine/inference/fixpoint.hpp"

#include <array>
#include <optional>
#include <vector>

#include "engine/inference/axioms.hpp"
#include "engine/inference/delta.hpp"
#include "engine/inference/list_rules.hpp"
#include "engine/inference/rule_join.hpp"
#include "engine/inference/rule_program.hpp"
#include "engine/inference/rule_texts.hpp"
#include "engine/inference/same_as_classes.hpp"
#include "engine/inference/transitive_properties.hpp"
#include "query/parser.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/try.hpp"
#include "rdf/vocabulary.hpp"

namespace engine::inference {

namespace {

using rdf::TermId;

// The triples one iteration derives that the dataset does not hold yet, each once, so a large
// owl:sameAs clique costs memory for its output only, never for the repeats among its joins.
class Additions {
 public:
  explicit Additions(const rdf::Dataset& dataset) : dataset_(dataset) {}

  void add(TermId s, TermId p, TermId o) {
    const std::array<TermId, 3> triple{s, p, o};
    if (seen_.contains(triple) || dataset_.contains({s, p, o, rdf::kDefaultGraph})) return;
    seen_.insert(triple);
  }

  bool empty() const { return seen_.empty(); }

  // Inserts the additions into the dataset and returns them as the next iteration's delta.
  Delta commit(rdf::Dataset& dataset) {
    std::vector<rdf::QuadIds> quads;
    std::vector<Delta::Entry> entries;
    quads.reserve(seen_.size());
    entries.reserve(seen_.size());
    for (const auto& [s, p, o] : seen_) {
      quads.push_back({s, p, o, rdf::kDefaultGraph});
      entries.push_back(Delta::entry(s, p, o));
    }
    seen_.clear();
    dataset.insert_all(quads);
    return Delta(std::move(entries));
  }

 private:
  const rdf::Dataset& dataset_;
  rdf::HashSet<std::array<TermId, 3>> seen_;
};

// The OWL RL rows after the first that state owl:sameAs's symmetry, transitivity and
// replacement of equals; SameAsClasses derives what they derive.
constexpr std::size_t kSameAsRows = 5;
// The OWL RL row of owl:TransitiveProperty; TransitiveProperties derives what it derives.
constexpr std::size_t kTransitiveRow = 11;

Result<std::vector<RuleProgram>> prepare_rules(rdf::Dataset& dataset, RuleSet rules,
                                               bool dedicated) {
  std::vector<RuleText> texts;
  if (rules != RuleSet::OwlRl) texts.assign(rdfs_rules().begin(), rdfs_rules().end());
  if (rules != RuleSet::Rdfs) {
    const auto owl = owl_rl_rules();
    texts.push_back(owl.front());
    for (std::size_t row = dedicated ? 1 + kSameAsRows : 1; row < owl.size(); ++row) {
      if (!dedicated || row != kTransitiveRow) texts.push_back(owl[row]);
    }
  }
  std::vector<RuleProgram> programs;
  for (const RuleText& text : texts) {
    auto query = query::parse_query(rule_query_text(text));
    if (!query) return fail(Error::runtime("Invalid inference rule: " + query.error().message));
    auto program = VB_TRY(translate_rule(*query, dataset));
    programs.push_back(std::move(program));
  }
  return programs;
}

// (node, rdf:type, rdfs:Resource) for every subject and every non-literal object.
void type_resources(rdf::Dataset& dataset, Additions& additions) {
  const TermId type = dataset.intern(rdf::TermView::iri(rdf::vocab::kRdfType));
  const std::string resource = std::string(rdf::vocab::kRdfs) + "Resource";
  const TermId resource_id = dataset.intern(rdf::TermView::iri(resource));
  rdf::HashSet<TermId> nodes;
  dataset.for_each({}, [&](const rdf::QuadIds& q) {
    nodes.insert(q.s);
    if (!dataset.term(q.o).is_literal()) nodes.insert(q.o);
  });
  for (TermId node : nodes) additions.add(node, type, resource_id);
}

}  // namespace

Result<void> saturate(rdf::Dataset& dataset, RuleSet rules, Strategy strategy) {
  const bool owl = rules != RuleSet::Rdfs;
  if (owl) axioms::owl(dataset, rules == RuleSet::Both);
  // The full rounds keep every rule as written, to check the dedicated derivers against.
  const bool dedicated = owl && strategy == Strategy::SemiNaive;
  auto programs = VB_TRY(prepare_rules(dataset, rules, dedicated));
  const auto owl_term = [&](std::string_view name) {
    return dataset.intern(rdf::TermView::iri(std::string(rdf::vocab::kOwl) + std::string(name)));
  };
  const TermId same_as = owl_term("sameAs");
  SameAsClasses equals(same_as);
  TransitiveProperties transitive(dataset.intern(rdf::TermView::iri(rdf::vocab::kRdfType)),
                                  owl_term("TransitiveProperty"));

  Additions additions(dataset);
  if (rules != RuleSet::OwlRl) type_resources(dataset, additions);
  const Derived add = [&](TermId s, TermId p, TermId o) { additions.add(s, p, o); };
  std::optional<Delta> delta;
  while (true) {
    RuleJoin join(dataset, delta && strategy == Strategy::SemiNaive ? &*delta : nullptr);
    for (const RuleProgram& program : programs) join.derive(program, add);
    if (dedicated) {
      equals.derive(dataset, delta ? &*delta : nullptr, add);
      transitive.derive(dataset, delta ? &*delta : nullptr, add);
    }
    if (owl) {
      VB_TRY(derive_property_chains(dataset, add));
      VB_TRY(derive_keys(dataset, same_as, add));
    }
    if (additions.empty()) return {};
    delta = additions.commit(dataset);
  }
}

}  // namespace engine::inference
