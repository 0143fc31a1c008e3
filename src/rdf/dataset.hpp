#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rdf/index_tree.hpp"
#include "rdf/term.hpp"
#include "rdf/term_dictionary.hpp"

namespace rdf {

// Graph position of a quad in the default graph.
inline constexpr TermId kDefaultGraph = std::numeric_limits<TermId>::max();
// Pattern wildcards: any term; in the graph position, any graph including the default one.
inline constexpr TermId kAny = kDefaultGraph - 1;
// Graph-position wildcard that matches every named graph but not the default graph.
inline constexpr TermId kAnyNamedGraph = kDefaultGraph - 2;

struct QuadIds {
  TermId s, p, o, g;
  friend bool operator==(const QuadIds&, const QuadIds&) = default;
};

struct QuadPattern {
  TermId s = kAny, p = kAny, o = kAny, g = kAny;
};

// Walks the quads that match one pattern, by range scans over the index whose key order puts
// the pattern's bound positions first.
class QuadCursor {
 public:
  using Triple = std::array<TermId, 3>;
  using Key = std::array<TermId, 4>;
  using TripleIndex = IndexTree<Triple>;
  using QuadIndex = IndexTree<Key>;

  // Returns false when the cursor is exhausted.
  bool next(QuadIds& out);

 private:
  friend class Dataset;
  // The range runs from it while keys stay at or below last; finding only its start costs one
  // tree descent per lookup instead of two.
  struct TripleRange {
    TripleIndex::const_iterator it, end;
    Triple last;
    std::array<std::uint8_t, 3> order;  // key position -> s/p/o slot
  };
  struct QuadRange {
    QuadIndex::const_iterator it, end;
    Key last;
    std::array<std::uint8_t, 4> order;  // key position -> s/p/o/g slot
  };
  QuadPattern pattern_;
  std::optional<TripleRange> triples_;
  std::optional<QuadRange> quads_;
};

// An in-memory set of quads over interned terms. Copies are independent; the frozen part of the
// term dictionary is shared between copies, so copying costs the indexes, not the terms.
class Dataset {
 public:
  Dataset();

  TermId intern(TermView term) { return terms_.intern(term); }
  void intern_all(std::span<const TermView> terms, std::span<TermId> ids) {
    terms_.intern_all(terms, ids);
  }
  std::optional<TermId> find(TermView term) const { return terms_.find(term); }
  TermView term(TermId id) const { return terms_.term(id); }
  const TermDictionary& terms() const { return terms_; }

  bool insert(const QuadIds& q);
  bool insert(const QuadView& q);
  // Inserts many quads at once; sorting them per index first makes a bulk load cheap. The quads'
  // order in the vector is left unspecified.
  void insert_all(std::vector<QuadIds>& quads);
  bool erase(const QuadIds& q);
  bool contains(const QuadIds& q) const;
  bool contains(const QuadView& q) const;
  std::optional<QuadIds> find(const QuadView& q) const;

  std::size_t size() const { return default_spo_.size() + named_gspo_.size(); }
  bool empty() const { return size() == 0; }
  std::size_t default_graph_size() const { return default_spo_.size(); }
  std::size_t named_graphs_size() const { return named_gspo_.size(); }

  QuadCursor match(const QuadPattern& pattern) const;
  QuadCursor all() const { return match({}); }
  // The number of quads matching a pattern (a range scan; no quad is materialised).
  std::size_t count(const QuadPattern& pattern) const;

  // Calls f on every quad that matches, in the order match() gives them. Default-graph lookups,
  // the most frequent by far, walk their index directly rather than through a cursor.
  template <typename F>
  void for_each(const QuadPattern& pattern, F&& f) const {
    if (pattern.g == kDefaultGraph) {
      for_each_default(pattern, f);
      return;
    }
    QuadCursor c = match(pattern);
    QuadIds q;
    while (c.next(q)) f(q);
  }

  // The names of the graphs that hold at least one quad, in id order.
  std::vector<TermId> graph_names() const;
  QuadView quad(const QuadIds& q) const;

  // A blank node whose label no term of this dataset uses.
  TermId fresh_blank_node();

  // Freezes the term dictionary so later copies share it instead of copying it.
  void freeze_terms() { terms_.freeze(); }

 private:
  using Triple = QuadCursor::Triple;
  using Key = QuadCursor::Key;

  // The index choice of match() for a default-graph pattern, each index walked with its key
  // order known here.
  template <typename F>
  void for_each_default(const QuadPattern& p, F& f) const {
    const bool s = p.s != kAny, pr = p.p != kAny, o = p.o != kAny;
    if (s && (pr || !o)) {
      const std::size_t bound = pr ? (o ? 3 : 2) : 1;
      scan(default_spo_, {p.s, pr ? p.p : 0, o ? p.o : 0}, bound, [&](const Triple& k) {
        f(QuadIds{k[0], k[1], k[2], kDefaultGraph});
      });
    } else if (s) {
      scan(default_osp_, {p.o, p.s, 0}, 2, [&](const Triple& k) {
        f(QuadIds{k[1], k[2], k[0], kDefaultGraph});
      });
    } else if (pr) {
      scan(default_pos_, {p.p, o ? p.o : 0, 0}, o ? 2 : 1, [&](const Triple& k) {
        f(QuadIds{k[2], k[0], k[1], kDefaultGraph});
      });
    } else if (o) {
      scan(default_osp_, {p.o, 0, 0}, 1, [&](const Triple& k) {
        f(QuadIds{k[1], k[2], k[0], kDefaultGraph});
      });
    } else {
      scan(default_spo_, {0, 0, 0}, 0, [&](const Triple& k) {
        f(QuadIds{k[0], k[1], k[2], kDefaultGraph});
      });
    }
  }

  // The keys of an index that begin with the first `bound` positions of `low`, in key order.
  template <typename Emit>
  static void scan(const QuadCursor::TripleIndex& index, const Triple& low, std::size_t bound,
                   Emit&& emit) {
    for (auto it = index.lower_bound(low); it != index.end(); ++it) {
      const Triple& key = *it;
      if ((bound > 0 && key[0] != low[0]) || (bound > 1 && key[1] != low[1]) ||
          (bound > 2 && key[2] != low[2])) {
        return;
      }
      emit(key);
    }
  }

  TermDictionary terms_;
  QuadCursor::TripleIndex default_spo_, default_pos_, default_osp_;
  QuadCursor::QuadIndex named_gspo_, named_gpos_, named_gosp_, named_spog_, named_posg_,
      named_ospg_;
  std::uint64_t fresh_prefix_;
  std::uint64_t fresh_counter_ = 0;
};

}  // namespace rdf
