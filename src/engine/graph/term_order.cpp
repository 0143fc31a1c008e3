#include "engine/graph/term_order.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace engine {

namespace {

rdf::TermView ordering_view(rdf::TermView term) {
  if (term.datatype == rdf::kXsdString) term.datatype = {};
  return term;
}

// The N-Triples text of a term, one byte at a time, as rdf::write_term writes it, so two terms
// compare by text without either text being built. The text is a few segments, each copied as
// it stands or escaped the way the writer escapes IRIs or strings.
class TextStream {
 public:
  explicit TextStream(rdf::TermView term) {
    switch (term.kind) {
      case rdf::TermKind::Iri:
        add("<", Mode::Raw).add(term.value, Mode::Iri).add(">", Mode::Raw);
        break;
      case rdf::TermKind::BlankNode:
        add("_:", Mode::Raw).add(term.value, Mode::Raw);
        break;
      case rdf::TermKind::Literal:
        add("\"", Mode::Raw).add(term.value, Mode::String);
        if (!term.language.empty()) {
          add("\"@", Mode::Raw).add(term.language, Mode::Raw);
        } else if (!term.datatype.empty()) {
          add("\"^^<", Mode::Raw).add(term.datatype, Mode::Iri).add(">", Mode::Raw);
        } else {
          add("\"", Mode::Raw);
        }
        break;
    }
  }

  // Skips the first `count` characters of the term's main text (an IRI's, a label's or a lexical
  // form's).
  void skip_main(std::size_t count) {
    next_segment_ = 1;
    segments_[1].text.remove_prefix(count);
    pending_length_ = pending_at_ = 0;
    load_segment();
  }

  // The next byte, or -1 at the end of the text.
  int next() {
    while (true) {
      if (pending_at_ < pending_length_) return static_cast<unsigned char>(pending_[pending_at_++]);
      if (current_ < segments_[current_index_].text.size()) {
        const auto c = static_cast<unsigned char>(segments_[current_index_].text[current_++]);
        if (!escape(segments_[current_index_].mode, c)) return c;
        continue;
      }
      if (next_segment_ >= count_) return -1;
      load_segment();
    }
  }

 private:
  enum class Mode : std::uint8_t { Raw, Iri, String };
  struct Segment {
    std::string_view text;
    Mode mode;
  };

  TextStream& add(std::string_view text, Mode mode) {
    segments_[count_++] = {text, mode};
    return *this;
  }

  void load_segment() {
    current_index_ = next_segment_++;
    current_ = 0;
  }

  // Puts the escape of c in front of the stream when the writer escapes it in this mode.
  bool escape(Mode mode, unsigned char c) {
    const char* fixed = nullptr;
    bool numeric = false;
    if (mode == Mode::Iri) {
      numeric = c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' ||
                c == '^' || c == '`' || c == '\\';
    } else if (mode == Mode::String) {
      switch (c) {
        case '"':
          fixed = "\\\"";
          break;
        case '\\':
          fixed = "\\\\";
          break;
        case '\n':
          fixed = "\\n";
          break;
        case '\r':
          fixed = "\\r";
          break;
        case '\t':
          fixed = "\\t";
          break;
        case '\b':
          fixed = "\\b";
          break;
        case '\f':
          fixed = "\\f";
          break;
        default:
          numeric = c < 0x20 || c == 0x7F;
      }
    }
    if (fixed) {
      pending_[0] = fixed[0];
      pending_[1] = fixed[1];
      pending_length_ = 2;
    } else if (numeric) {
      constexpr char kHex[] = "0123456789ABCDEF";
      pending_ = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      pending_length_ = 6;
    } else {
      return false;
    }
    pending_at_ = 0;
    return true;
  }

  std::array<Segment, 5> segments_{};
  std::size_t count_ = 0;
  std::size_t next_segment_ = 1;
  std::size_t current_index_ = 0;
  std::size_t current_ = 0;
  std::array<char, 6> pending_{};
  std::size_t pending_length_ = 0;
  std::size_t pending_at_ = 0;
};

// The length of the common start of two texts, eight bytes at a time. Escaping maps each
// character on its own, so a common start writes the same bytes for two terms of one kind.
std::size_t common_prefix(std::string_view a, std::string_view b) {
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

// The first byte of each kind's text: '"', '<', '_'.
int kind_rank(rdf::TermKind kind) {
  switch (kind) {
    case rdf::TermKind::Literal:
      return 0;
    case rdf::TermKind::Iri:
      return 1;
    default:
      return 2;
  }
}

bool escaped_in_iri(unsigned char c) {
  return c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' ||
         c == '^' || c == '`' || c == '\\';
}

// Two IRIs that agree on their first `common` characters: the next written byte decides, the
// closing '>' standing for the end, and two escapes compare by the characters they stand for.
bool iri_less_after(std::string_view a, std::string_view b, std::size_t common) {
  const bool a_ends = common == a.size(), b_ends = common == b.size();
  if (a_ends || b_ends) {
    if (a_ends && b_ends) return false;
    const auto other = static_cast<unsigned char>(a_ends ? b[common] : a[common]);
    const int other_byte = escaped_in_iri(other) ? '\\' : other;
    return a_ends ? '>' < other_byte : other_byte < '>';
  }
  const auto x = static_cast<unsigned char>(a[common]), y = static_cast<unsigned char>(b[common]);
  const int x_byte = escaped_in_iri(x) ? '\\' : x, y_byte = escaped_in_iri(y) ? '\\' : y;
  if (x_byte != y_byte) return x_byte < y_byte;
  return x < y;
}

// Sorts items by the order of their texts without building the texts. Value lists are mostly
// a handful of items, sorted in place; longer ones (focus nodes) look each item's view up once
// rather than at every comparison.
template <typename Item, typename ViewOf>
void sort_by_view(std::vector<Item>& items, ViewOf view_of) {
  constexpr std::size_t kInPlace = 16;
  if (items.size() < 2) return;
  if (items.size() <= kInPlace) {
    for (std::size_t i = 1; i < items.size(); ++i) {
      for (std::size_t j = i; j > 0 && text_less(view_of(items[j]), view_of(items[j - 1])); --j) {
        std::swap(items[j], items[j - 1]);
      }
    }
    return;
  }
  std::vector<std::pair<rdf::TermView, std::size_t>> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keyed.emplace_back(view_of(items[i]), i);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return text_less(a.first, b.first); });
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (const auto& [view, index] : keyed) sorted.push_back(std::move(items[index]));
  items = std::move(sorted);
}

}  // namespace

bool text_less(rdf::TermView a, rdf::TermView b) {
  a = ordering_view(a);
  b = ordering_view(b);
  if (a.kind != b.kind) return kind_rank(a.kind) < kind_rank(b.kind);
  // Terms of one kind share their opening bytes, and mostly a long start of their main text.
  const std::size_t common = common_prefix(a.value, b.value);
  if (a.kind == rdf::TermKind::Iri) return iri_less_after(a.value, b.value, common);
  // A label is written as it stands, after "_:".
  if (a.kind == rdf::TermKind::BlankNode) return a.value.substr(common) < b.value.substr(common);
  TextStream left(a), right(b);
  left.skip_main(common);
  right.skip_main(common);
  while (true) {
    const int x = left.next();
    const int y = right.next();
    if (x != y) return x < y;
    if (x < 0) return false;
  }
}

void sort_by_text(std::vector<rdf::Term>& terms) {
  sort_by_view(terms, [](const rdf::Term& term) { return term.view(); });
}

void sort_by_text(std::vector<rdf::TermId>& ids, const rdf::Dataset& dataset) {
  sort_by_view(ids, [&](rdf::TermId id) { return dataset.term(id); });
}

}  // namespace engine
