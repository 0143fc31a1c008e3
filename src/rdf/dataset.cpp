/*
 * Stores quads as term ids in sorted key indexes: three orders for the default graph and six for
 * named graphs, so every pattern finds an index whose key prefix covers its bound positions.
 * Inserts and erases touch every index of the quad's graph kind, and the spo or gspo index decides
 * whether the quad was new or present. match builds a cursor holding up to two key ranges, and
 * next drains the default one before the named one. Fresh blank nodes get labels from a random
 * per-dataset prefix and a counter.
 */
#include "rdf/dataset.hpp"

#include "rdf/index_key_sort.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <tuple>
#include <utility>

namespace rdf {

namespace {

enum Slot : std::uint8_t { S = 0, P = 1, O = 2, G = 3 };

constexpr std::array<std::uint8_t, 3> kSpo{S, P, O};
constexpr std::array<std::uint8_t, 3> kPos{P, O, S};
constexpr std::array<std::uint8_t, 3> kOsp{O, S, P};
constexpr std::array<std::uint8_t, 4> kGspo{G, S, P, O};
constexpr std::array<std::uint8_t, 4> kGpos{G, P, O, S};
constexpr std::array<std::uint8_t, 4> kGosp{G, O, S, P};
constexpr std::array<std::uint8_t, 4> kSpog{S, P, O, G};
constexpr std::array<std::uint8_t, 4> kPosg{P, O, S, G};
constexpr std::array<std::uint8_t, 4> kOspg{O, S, P, G};

// Any slot value other than S, P or O reads the graph.
TermId slot_of(const QuadIds& q, std::uint8_t slot) {
  switch (slot) {
    case S:
      return q.s;
    case P:
      return q.p;
    case O:
      return q.o;
    default:
      return q.g;
  }
}

template <std::size_t N>
std::array<TermId, N> key_of(const QuadIds& q, const std::array<std::uint8_t, N>& order) {
  std::array<TermId, N> k;
  for (std::size_t i = 0; i < N; ++i) k[i] = slot_of(q, order[i]);
  return k;
}

// The graph stays kDefaultGraph when the order has no G slot, so three-part keys come back as
// default-graph quads.
template <std::size_t N>
QuadIds quad_of(const std::array<TermId, N>& k, const std::array<std::uint8_t, N>& order) {
  QuadIds q{0, 0, 0, kDefaultGraph};
  for (std::size_t i = 0; i < N; ++i) {
    switch (order[i]) {
      case S:
        q.s = k[i];
        break;
      case P:
        q.p = k[i];
        break;
      case O:
        q.o = k[i];
        break;
      default:
        q.g = k[i];
        break;
    }
  }
  return q;
}

// Chooses the s/p/o key order whose prefix covers every bound position of the pattern.
std::array<std::uint8_t, 3> triple_order(const QuadPattern& p) {
  bool bs = p.s != kAny, bp = p.p != kAny, bo = p.o != kAny;
  if (bs && bp) return kSpo;
  if (bs && bo) return kOsp;
  if (bs) return kSpo;
  if (bp) return kPos;
  if (bo) return kOsp;
  return kSpo;
}

// The key range [lower, upper] of the bound prefix of a pattern in a given key order.
template <std::size_t N>
std::pair<std::array<TermId, N>, std::array<TermId, N>> bounds(
    const QuadPattern& pattern, const std::array<std::uint8_t, N>& order) {
  // Once a position is a wildcard, every later one is opened too, because an index narrows only by
  // key prefix. Example: s=5 and o=9 in osp give lo {9,5,0} and hi {9,5,max}. kAnyNamedGraph opens
  // its slot too; the named-only restriction comes from which index match picks.
  QuadIds bound{pattern.s, pattern.p, pattern.o, pattern.g};
  std::array<TermId, N> lo, hi;
  bool open = false;
  for (std::size_t i = 0; i < N; ++i) {
    TermId v = slot_of(bound, order[i]);
    bool wildcard = v == kAny || v == kAnyNamedGraph;
    open = open || wildcard;
    lo[i] = open ? 0 : v;
    hi[i] = open ? std::numeric_limits<TermId>::max() : v;
  }
  return {lo, hi};
}

template <typename Index, std::size_t N>
auto range(const Index& index, const QuadPattern& pattern,
           const std::array<std::uint8_t, N>& order) {
  auto [lo, hi] = bounds(pattern, order);
  // The range stops at hi, which take_next checks, rather than at an upper_bound iterator.
  return std::tuple{index.lower_bound(lo), index.end(), hi};
}

// Takes the next key of a range while keys stay in it; an exhausted range is dropped so later
// calls skip it at once.
template <typename Range>
bool take_next(std::optional<Range>& range, QuadIds& out) {
  if (!range) return false;
  // Keys compare lexicographically, so <= last keeps exactly the keys that share the bound prefix.
  if (range->it != range->end && *range->it <= range->last) {
    out = quad_of(*range->it, range->order);
    ++range->it;
    return true;
  }
  range.reset();
  return false;
}

}  // namespace

bool QuadCursor::next(QuadIds& out) {
  // Default-graph matches come first; the named range is read only after the triple range is
  // dropped.
  return take_next(triples_, out) || take_next(quads_, out);
}

Dataset::Dataset() {
  std::random_device rd;
  // Two 32-bit draws form a 64-bit prefix. This makes labels from different datasets unlikely to
  // meet, and fresh_blank_node still checks each one.
  fresh_prefix_ = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

bool Dataset::insert(const QuadIds& q) {
  if (q.g == kDefaultGraph) {
    // The spo insert decides whether the quad is new. The other indexes are updated only when it
    // was, which keeps all three in step.
    if (!default_spo_.insert(key_of(q, kSpo)).second) return false;
    default_pos_.insert(key_of(q, kPos));
    default_osp_.insert(key_of(q, kOsp));
    return true;
  }
  if (!named_gspo_.insert(key_of(q, kGspo)).second) return false;
  named_gpos_.insert(key_of(q, kGpos));
  named_gosp_.insert(key_of(q, kGosp));
  named_spog_.insert(key_of(q, kSpog));
  named_posg_.insert(key_of(q, kPosg));
  named_ospg_.insert(key_of(q, kOspg));
  return true;
}

bool Dataset::insert(const QuadView& q) {
  // Terms are interned before the duplicate check.
  QuadIds ids{intern(q.subject), intern(q.predicate), intern(q.object),
              q.graph ? intern(*q.graph) : kDefaultGraph};
  return insert(ids);
}

namespace {

template <typename Index, std::size_t N>
void bulk_insert(Index& index, std::span<const QuadIds> quads,
                 const std::array<std::uint8_t, N>& order) {
  // Sorted keys go in with an end hint, which appends without a search when they follow the
  // largest key already there.
  auto hint = index.end();
  // The hint moves past each inserted or already present key, which is the end while keys keep
  // rising.
  for_each_sorted_key<N>(
      quads.size(), [&](std::size_t i) { return key_of(quads[i], order); },
      [&](const std::array<TermId, N>& k) { hint = std::next(index.insert(hint, k)); });
}

}  // namespace

void Dataset::insert_all(std::vector<QuadIds>& quads) {
  // Each index sorts its own keys, so the quads' order is free: the default graph's go first,
  // in place, rather than into a copy of a load that may be most of memory.
  const auto first_named = std::partition(quads.begin(), quads.end(),
                                          [](const QuadIds& q) { return q.g == kDefaultGraph; });
  const std::span<const QuadIds> triples(quads.begin(), first_named);
  const std::span<const QuadIds> named(first_named, quads.end());
  bulk_insert(default_spo_, triples, kSpo);
  bulk_insert(default_pos_, triples, kPos);
  bulk_insert(default_osp_, triples, kOsp);
  // A load of default-graph quads only leaves the six named indexes untouched.
  if (!named.empty()) {
    bulk_insert(named_gspo_, named, kGspo);
    bulk_insert(named_gpos_, named, kGpos);
    bulk_insert(named_gosp_, named, kGosp);
    bulk_insert(named_spog_, named, kSpog);
    bulk_insert(named_posg_, named, kPosg);
    bulk_insert(named_ospg_, named, kOspg);
  }
}

bool Dataset::erase(const QuadIds& q) {
  if (q.g == kDefaultGraph) {
    // As in insert, the spo index alone decides presence, and the others follow only on a hit.
    if (default_spo_.erase(key_of(q, kSpo)) == 0) return false;
    default_pos_.erase(key_of(q, kPos));
    default_osp_.erase(key_of(q, kOsp));
    return true;
  }
  if (named_gspo_.erase(key_of(q, kGspo)) == 0) return false;
  named_gpos_.erase(key_of(q, kGpos));
  named_gosp_.erase(key_of(q, kGosp));
  named_spog_.erase(key_of(q, kSpog));
  named_posg_.erase(key_of(q, kPosg));
  named_ospg_.erase(key_of(q, kOspg));
  return true;
}

bool Dataset::contains(const QuadIds& q) const {
  // The spo and gspo indexes alone answer membership, since the others hold the same quads.
  if (q.g == kDefaultGraph) return default_spo_.contains(key_of(q, kSpo));
  return named_gspo_.contains(key_of(q, kGspo));
}

std::optional<QuadIds> Dataset::find(const QuadView& q) const {
  // A term that cannot be found means no stored quad uses it, so the lookup ends without interning
  // anything.
  auto s = find(q.subject), p = find(q.predicate), o = find(q.object);
  if (!s || !p || !o) return std::nullopt;
  TermId g = kDefaultGraph;
  if (q.graph) {
    auto gid = find(*q.graph);
    if (!gid) return std::nullopt;
    g = *gid;
  }
  QuadIds ids{*s, *p, *o, g};
  if (!contains(ids)) return std::nullopt;
  return ids;
}

bool Dataset::contains(const QuadView& q) const {
  return find(q).has_value();
}

QuadCursor Dataset::match(const QuadPattern& pattern) const {
  QuadCursor c;
  c.pattern_ = pattern;
  auto order3 = triple_order(pattern);
  // kAny reads both graph kinds, kAnyNamedGraph only the named ones, and a bound graph id only the
  // named indexes.
  if (pattern.g == kDefaultGraph || pattern.g == kAny) {
    const QuadCursor::TripleIndex& index = order3 == kSpo   ? default_spo_
                                           : order3 == kPos ? default_pos_
                                                            : default_osp_;
    auto [it, end, last] = range(index, pattern, order3);
    c.triples_ = QuadCursor::TripleRange{it, end, last, order3};
  }
  if (pattern.g != kDefaultGraph) {
    // With the graph bound it leads the key; otherwise it goes last, so the s/p/o prefix still
    // narrows the range.
    bool graph_bound = pattern.g != kAny && pattern.g != kAnyNamedGraph;
    std::array<std::uint8_t, 4> order4;
    const QuadCursor::QuadIndex* index;
    if (graph_bound) {
      order4 = order3 == kSpo ? kGspo : order3 == kPos ? kGpos : kGosp;
      index = order3 == kSpo ? &named_gspo_ : order3 == kPos ? &named_gpos_ : &named_gosp_;
    } else {
      order4 = order3 == kSpo ? kSpog : order3 == kPos ? kPosg : kOspg;
      index = order3 == kSpo ? &named_spog_ : order3 == kPos ? &named_posg_ : &named_ospg_;
    }
    auto [it, end, last] = range(*index, pattern, order4);
    c.quads_ = QuadCursor::QuadRange{it, end, last, order4};
  }
  return c;
}

std::size_t Dataset::count(const QuadPattern& pattern) const {
  // Counts by walking every match, so it costs as much as the scan itself.
  QuadCursor c = match(pattern);
  std::size_t n = 0;
  QuadIds q;
  while (c.next(q)) ++n;
  return n;
}

std::vector<TermId> Dataset::graph_names() const {
  std::vector<TermId> names;
  // Jumps from each graph's first key to the first key with the next graph id, so names come out
  // in ascending id order with one search per named graph, not one step per quad.
  for (auto it = named_gspo_.begin(); it != named_gspo_.end();) {
    TermId g = (*it)[0];
    names.push_back(g);
    it = named_gspo_.lower_bound(Key{g + 1, 0, 0, 0});
  }
  return names;
}

QuadView Dataset::quad(const QuadIds& q) const {
  return {term(q.s), term(q.p), term(q.o),
          q.g == kDefaultGraph ? std::nullopt : std::optional<TermView>(term(q.g))};
}

// A label is f, then the prefix as 16 hex digits, then the counter in hex. A label already in the
// dataset is skipped and the counter moves on, so the returned term was not in the dataset before.
TermId Dataset::fresh_blank_node() {
  char label[48];
  for (;;) {
    std::snprintf(label, sizeof label, "f%016llx%llx",
                  static_cast<unsigned long long>(fresh_prefix_),
                  static_cast<unsigned long long>(fresh_counter_++));
    TermView candidate = TermView::blank(label);
    if (!find(candidate)) return intern(candidate);
  }
}

}  // namespace rdf
