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

// Up to eight bytes of the N-Triples text of an IRI, from character `from` of the IRI on and the
// closing '>' included, as a big-endian number padded with zero bytes: the numbers of two IRIs
// that share their first `from` characters compare as the texts' next bytes do, and equal
// numbers leave the rest of the texts to decide.
std::uint64_t iri_key(std::string_view iri, std::size_t from) {
  std::uint64_t key = 0;
  int bytes = 0;
  const auto push = [&](unsigned char byte) {
    if (bytes == 8) return;
    key = key << 8 | byte;
    ++bytes;
  };
  for (std::size_t i = from; i < iri.size() && bytes < 8; ++i) {
    const auto c = static_cast<unsigned char>(iri[i]);
    if (!escaped_in_iri(c)) {
      push(c);
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}) {
      push(static_cast<unsigned char>(byte));
    }
  }
  push('>');
  return bytes == 8 ? key : key << (8 * (8 - bytes));
}

// Sorts many IRIs, such as the focus nodes of a class, which share long starts and then differ
// within a few bytes. A range of IRIs that all share their first characters is ordered by the
// next eight bytes of their texts taken as numbers, and each run of equal numbers is a range of
// its own, with a longer shared start; short ranges are ordered by comparing texts. Equal texts
// keep their first order. Returns false, leaving `keyed` as it is, unless every view is an IRI.
bool sort_iris(std::vector<std::pair<rdf::TermView, std::size_t>>& keyed) {
  using Keyed = std::pair<rdf::TermView, std::size_t>;
  if (!std::ranges::all_of(keyed, [](const Keyed& k) { return k.first.is_iri(); })) return false;
  constexpr std::size_t kFew = 16;
  struct Range {
    std::size_t begin, end, shared;  // every IRI of the range starts with `shared` common bytes
  };
  struct Key {
    std::uint64_t bytes;
    std::size_t first_order;
    std::size_t at;  // in keyed
  };
  std::vector<Range> pending{{0, keyed.size(), 0}};
  std::vector<Key> keys;
  std::vector<Keyed> ordered;
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    const auto first = keyed.begin() + static_cast<std::ptrdiff_t>(range.begin);
    const auto last = keyed.begin() + static_cast<std::ptrdiff_t>(range.end);
    if (range.end - range.begin <= kFew) {
      std::stable_sort(first, last,
                       [](const Keyed& a, const Keyed& b) { return text_less(a.first, b.first); });
      continue;
    }
    const std::string_view head = first->first.value;
    std::size_t shared = head.size();
    bool all_equal = true;
    for (auto it = first; it != last; ++it) {
      const std::string_view iri = it->first.value;
      shared = range.shared + common_prefix(head.substr(range.shared, shared - range.shared),
                                            iri.substr(range.shared));
      all_equal = all_equal && iri.size() == head.size();
    }
    if (all_equal && shared == head.size()) continue;  // one text throughout, already in order
    keys.clear();
    for (std::size_t i = range.begin; i < range.end; ++i) {
      keys.push_back({iri_key(keyed[i].first.value, shared), keyed[i].second, i});
    }
    std::ranges::sort(keys, [](const Key& a, const Key& b) {
      return a.bytes != b.bytes ? a.bytes < b.bytes : a.first_order < b.first_order;
    });
    ordered.clear();
    for (const Key& key : keys) ordered.push_back(keyed[key.at]);
    std::ranges::copy(ordered, first);
    for (std::size_t run = 0; run < keys.size();) {
      std::size_t next = run + 1;
      while (next < keys.size() && keys[next].bytes == keys[run].bytes) ++next;
      if (next - run > 1) pending.push_back({range.begin + run, range.begin + next, shared});
      run = next;
    }
  }
  return true;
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
  if (!sort_iris(keyed)) {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return text_less(a.first, b.first); });
  }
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
