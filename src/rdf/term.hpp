#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rdf {

inline constexpr std::string_view kXsdString = "http://www.w3.org/2001/XMLSchema#string";
inline constexpr std::string_view kRdfLangString =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#langString";

enum class TermKind : std::uint8_t { Iri, BlankNode, Literal };

// A term seen through string views; it never owns its text. Literals come in three forms:
// simple (no datatype, no language), language-tagged (language set, datatype empty) and typed
// (datatype set). A literal typed xsd:string explicitly is a different term from the simple one.
struct TermView {
  TermKind kind = TermKind::Iri;
  std::string_view value;     // IRI text, blank-node label (without "_:") or lexical form
  std::string_view datatype;  // typed literals only
  std::string_view language;  // language-tagged literals only

  static constexpr TermView iri(std::string_view v) { return {TermKind::Iri, v, {}, {}}; }
  static constexpr TermView blank(std::string_view label) {
    return {TermKind::BlankNode, label, {}, {}};
  }
  static constexpr TermView literal(std::string_view lexical) {
    return {TermKind::Literal, lexical, {}, {}};
  }
  static constexpr TermView typed(std::string_view lexical, std::string_view dt) {
    return {TermKind::Literal, lexical, dt, {}};
  }
  static constexpr TermView tagged(std::string_view lexical, std::string_view lang) {
    return {TermKind::Literal, lexical, {}, lang};
  }

  bool is_iri() const { return kind == TermKind::Iri; }
  bool is_blank() const { return kind == TermKind::BlankNode; }
  bool is_literal() const { return kind == TermKind::Literal; }
  bool is_simple_literal() const {
    return kind == TermKind::Literal && datatype.empty() && language.empty();
  }
  // The datatype IRI as RDF defines it: xsd:string for simple literals, rdf:langString for
  // tagged ones. Empty for IRIs and blank nodes.
  std::string_view effective_datatype() const;

  friend bool operator==(const TermView&, const TermView&) = default;
  friend std::strong_ordering operator<=>(const TermView&, const TermView&) = default;
};

// An owning term with the same shape as TermView.
class Term {
 public:
  Term() = default;
  explicit Term(TermView v)
      : kind_(v.kind), value_(v.value), datatype_(v.datatype), language_(v.language) {}

  static Term iri(std::string v) { return Term(TermKind::Iri, std::move(v), {}, {}); }
  static Term blank(std::string label) {
    return Term(TermKind::BlankNode, std::move(label), {}, {});
  }
  static Term literal(std::string lexical) {
    return Term(TermKind::Literal, std::move(lexical), {}, {});
  }
  static Term typed(std::string lexical, std::string dt) {
    return Term(TermKind::Literal, std::move(lexical), std::move(dt), {});
  }
  static Term tagged(std::string lexical, std::string lang) {
    return Term(TermKind::Literal, std::move(lexical), {}, std::move(lang));
  }

  TermView view() const { return {kind_, value_, datatype_, language_}; }
  operator TermView() const { return view(); }

  TermKind kind() const { return kind_; }
  const std::string& value() const { return value_; }
  const std::string& datatype() const { return datatype_; }
  const std::string& language() const { return language_; }
  bool is_iri() const { return kind_ == TermKind::Iri; }
  bool is_blank() const { return kind_ == TermKind::BlankNode; }
  bool is_literal() const { return kind_ == TermKind::Literal; }

  friend bool operator==(const Term& a, const Term& b) { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const Term& a, const Term& b) {
    return a.view() <=> b.view();
  }
  template <typename H>
  friend H AbslHashValue(H h, const Term& t) {
    return H::combine(std::move(h), t.kind_, t.value_, t.datatype_, t.language_);
  }

 private:
  Term(TermKind k, std::string v, std::string dt, std::string lang)
      : kind_(k), value_(std::move(v)), datatype_(std::move(dt)), language_(std::move(lang)) {}

  TermKind kind_ = TermKind::Iri;
  std::string value_;
  std::string datatype_;
  std::string language_;
};

template <typename H>
H AbslHashValue(H h, const TermView& t) {
  return H::combine(std::move(h), t.kind, t.value, t.datatype, t.language);
}

// A quad seen through views; an empty graph is the default graph.
struct QuadView {
  TermView subject;
  TermView predicate;
  TermView object;
  std::optional<TermView> graph;
};

struct Quad {
  Term subject;
  Term predicate;
  Term object;
  std::optional<Term> graph;

  QuadView view() const {
    return {subject, predicate, object,
            graph ? std::optional<TermView>(graph->view()) : std::nullopt};
  }
  friend bool operator==(const Quad&, const Quad&) = default;
};

}  // namespace rdf
