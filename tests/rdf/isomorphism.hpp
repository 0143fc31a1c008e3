/*
 * Decides whether two quad lists describe the same dataset once blank node labels are set aside.
 * equal turns each list into a set of string keys, so repeated quads collapse. It then builds a
 * Side for each, which collects blank labels and colours them over four rounds of refinement.
 * Mismatched sizes or colour histograms reject at once. Otherwise match backtracks over candidates
 * of the same colour, and consistent prunes any partial mapping that sends a fully mapped quad
 * outside the other side.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rdf/term.hpp"

namespace rdf::testing {

// Whether two sets of quads are equal up to a renaming of blank nodes (graph names included).
// Blank nodes are first coloured by iterated refinement of their neighbourhoods, then matched by
// backtracking among equally coloured candidates; test graphs are small enough for that.
class Isomorphism {
 public:
  // Differing quad counts, blank counts or colour multisets cannot be reconciled by any renaming,
  // so these checks run before the search starts.
  static bool equal(const std::vector<Quad>& a, const std::vector<Quad>& b) {
    std::set<std::vector<std::string>> sa = keys(a), sb = keys(b);
    if (sa.size() != sb.size()) return false;
    Side left(sa), right(sb);
    if (left.blanks.size() != right.blanks.size()) return false;
    if (left.colour_histogram() != right.colour_histogram()) return false;
    std::map<std::string, std::string> mapping;
    std::set<std::string> used;
    return match(left, right, left.blank_order(), 0, mapping, used);
  }

 private:
  // A quad as four strings; blank nodes written "_:label", other terms in N-Triples-like form.
  static std::string key(const Term& t) {
    // A literal's key joins its value, language and datatype, so two literals that differ only in
    // language tag give different keys.
    switch (t.kind()) {
      case TermKind::Iri:
        return "<" + t.value() + ">";
      case TermKind::BlankNode:
        return "_:" + t.value();
      case TermKind::Literal:
        return "\"" + t.value() + "\"@" + t.language() + "^^" + t.datatype();
    }
    return {};
  }
  static std::set<std::vector<std::string>> keys(const std::vector<Quad>& quads) {
    std::set<std::vector<std::string>> out;
    for (const Quad& q : quads) {
      // A quad in the default graph gets an empty fourth string, which is_blank never treats as a
      // blank node.
      out.insert({key(q.subject), key(q.predicate), key(q.object), q.graph ? key(*q.graph) : ""});
    }
    return out;
  }
  static bool is_blank(const std::string& k) { return k.starts_with("_:"); }

  // Colours start equal for every blank and are derived only from structure, never from labels, so
  // colours on the two sides can be compared.
  struct Side {
    explicit Side(const std::set<std::vector<std::string>>& quads) : quads(quads) {
      for (const auto& q : quads) {
        for (const auto& t : q) {
          if (is_blank(t)) blanks.insert(t);
        }
      }
      for (const auto& b : blanks) colour[b] = "b";
      // Each round carries information one more quad away. Blanks that still share a colour after
      // four rounds are told apart by match.
      for (int round = 0; round < 4; ++round) refine();
    }

    // A blank's new colour hashes its old colour with the sorted signatures of its occurrences.
    // Each signature is the position it holds plus the whole quad, with blanks replaced by their
    // current colours. A hash collision can only merge colours, and match still checks every quad.
    void refine() {
      std::map<std::string, std::multiset<std::string>> signature;
      for (const auto& q : quads) {
        for (std::size_t i = 0; i < 4; ++i) {
          if (!is_blank(q[i])) continue;
          std::string s = std::to_string(i);
          for (std::size_t j = 0; j < 4; ++j) s += "|" + (is_blank(q[j]) ? colour[q[j]] : q[j]);
          signature[q[i]].insert(s);
        }
      }
      std::map<std::string, std::string> next;
      for (const auto& b : blanks) {
        std::string s = colour[b];
        for (const auto& part : signature[b]) s += "#" + part;
        next[b] = std::to_string(std::hash<std::string>{}(s));
      }
      colour = std::move(next);
    }

    std::multiset<std::string> colour_histogram() const {
      std::multiset<std::string> h;
      for (const auto& [b, c] : colour) h.insert(c);
      return h;
    }

    // Blank labels in set order, which fixes the order in which match assigns them.
    std::vector<std::string> blank_order() const { return {blanks.begin(), blanks.end()}; }

    std::set<std::vector<std::string>> quads;
    std::set<std::string> blanks;
    std::map<std::string, std::string> colour;
  };

  // Checks every quad of the left side whose blank nodes are all mapped.
  static bool consistent(const Side& left, const Side& right,
                         const std::map<std::string, std::string>& mapping) {
    // A quad with any unmapped blank is skipped, so a partial mapping is judged only by the quads
    // it fully determines.
    for (const auto& q : left.quads) {
      std::vector<std::string> mapped = q;
      bool complete = true;
      for (auto& t : mapped) {
        if (!is_blank(t)) continue;
        auto it = mapping.find(t);
        if (it == mapping.end()) {
          complete = false;
          break;
        }
        t = it->second;
      }
      if (complete && !right.quads.contains(mapped)) return false;
    }
    return true;
  }

  // Tries each unused right blank of the same colour for order[index], keeps it while the mapping
  // stays consistent, and undoes both maps on failure. At the end the mapping is injective and the
  // quad sets are equal in size, so a final consistent check proves the sets correspond exactly.
  static bool match(const Side& left, const Side& right, const std::vector<std::string>& order,
                    std::size_t index, std::map<std::string, std::string>& mapping,
                    std::set<std::string>& used) {
    if (index == order.size()) return consistent(left, right, mapping);
    const std::string& b = order[index];
    for (const auto& candidate : right.blanks) {
      if (used.contains(candidate) || right.colour.at(candidate) != left.colour.at(b)) continue;
      mapping[b] = candidate;
      used.insert(candidate);
      if (consistent(left, right, mapping) && match(left, right, order, index + 1, mapping, used)) {
        return true;
      }
      used.erase(candidate);
      mapping.erase(b);
    }
    return false;
  }
};

}  // namespace rdf::testing
