#include "rdf/term_dictionary.hpp"

#include <algorithm>
#include <cstring>

#include <absl/hash/hash.h>

namespace rdf {

namespace {

enum class Code : std::uint8_t { Iri, Blank, Simple, Tagged, Typed };

constexpr std::size_t kChunkSize = 1 << 20;
// Chunks start small and double up to kChunkSize: a query run's scratch dictionary often holds
// a handful of terms, and it is created once per run.
constexpr std::size_t kFirstChunkSize = 1 << 10;

std::uint32_t load_u32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// The lookup key of a term: typed literals refer to their datatype by id, which keeps each
// literal's record short.
struct TermDictionary::Encoded {
  Code code;
  TermId datatype = 0;
  std::string_view text;
  std::string_view language;

  friend bool operator==(const Encoded&, const Encoded&) = default;
  template <typename H>
  friend H AbslHashValue(H h, const Encoded& e) {
    return H::combine(std::move(h), static_cast<std::uint8_t>(e.code), e.datatype, e.text,
                      e.language);
  }
};

// A key with its hash, computed once for all the layers and lookups it goes through.
struct TermDictionary::Hashed {
  const Encoded& key;
  std::size_t hash;
};

// A lookup that finds nothing but notes the record it would compare with, for the processor to
// fetch while the lookups before it run.
struct TermDictionary::RecordPrefetch {
  Hashed hashed;
  mutable const char* candidate = nullptr;
};

// A layer's terms, each a record in its chunks: code, id, datatype id (typed literals), text
// length and text, language length and language (tagged literals). The hash set holds each
// record with its key's hash: a lookup reads the set and then only the record whose hash
// matches, and the set grows without reading any record.
struct TermDictionary::Layer {
  struct Slot {
    const char* record;
    std::size_t hash;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const Slot& s) const { return s.hash; }
    std::size_t operator()(const Hashed& h) const { return h.hash; }
    std::size_t operator()(const RecordPrefetch& p) const { return p.hashed.hash; }
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(const Slot& a, const Slot& b) const { return a.record == b.record; }
    bool operator()(const Slot& a, const Hashed& b) const {
      return a.hash == b.hash && decode(a.record) == b.key;
    }
    bool operator()(const Hashed& a, const Slot& b) const { return (*this)(b, a); }
    bool operator()(const Slot& a, const RecordPrefetch& b) const {
      if (a.hash == b.hashed.hash) b.candidate = a.record;
      return false;
    }
    bool operator()(const RecordPrefetch& a, const Slot& b) const { return (*this)(b, a); }
  };

  explicit Layer(TermId first) : first_id(first) {}

  Layer(const Layer& other) : Layer(other.first_id) {
    for (TermId id = first_id; id < other.end_id(); ++id) {
      const Encoded e = other.decode(id);
      add(e, absl::HashOf(e));
    }
  }

  TermId end_id() const { return first_id + static_cast<TermId>(records.size()); }

  static TermId id_of(const char* record) { return load_u32(record + 1); }

  static Encoded decode(const char* p) {
    Encoded e;
    e.code = static_cast<Code>(*p);
    p += 5;
    if (e.code == Code::Typed) {
      e.datatype = load_u32(p);
      p += 4;
    }
    std::uint32_t n = load_u32(p);
    p += 4;
    e.text = {p, n};
    p += n;
    if (e.code == Code::Tagged) {
      std::uint32_t m = load_u32(p);
      e.language = {p + 4, m};
    }
    return e;
  }

  Encoded decode(TermId id) const { return decode(records[id - first_id]); }

  char* allocate(std::size_t n) {
    // Records are written whole right after, so chunks are not zeroed.
    if (n > kChunkSize / 4) {
      chunks.push_back(std::make_unique_for_overwrite<char[]>(n));
      return chunks.back().get();
    }
    if (current == nullptr || used + n > current_size) {
      // Large records get a chunk of their own above; small ones share the current chunk.
      // The chunk in use stays current until its successor exists.
      const std::size_t size = std::max(
          n, current == nullptr ? kFirstChunkSize : std::min(current_size * 2, kChunkSize));
      chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
      current = chunks.back().get();
      current_size = size;
      used = 0;
    }
    char* p = current + used;
    used += n;
    return p;
  }

  TermId add(const Encoded& e, std::size_t hash) {
    // A record keeps its lengths in 32 bits; a longer term would be cut short, not stored.
    check_term_size(e.text, e.language);
    std::size_t n = 1 + 4 + 4 + e.text.size() + (e.code == Code::Typed ? 4 : 0) +
                    (e.code == Code::Tagged ? 4 + e.language.size() : 0);
    char* record = allocate(n);
    // A term must be in both the set and the list by id, or in neither: one listed but missing
    // from the set would be given a second id by the next intern() of it. So the list has room
    // before the set, whose failed insertion changes nothing, takes the term. A record allocated
    // and then left unused is lost.
    if (records.size() == records.capacity()) {
      records.reserve(std::max<std::size_t>(16, records.size() * 2));
    }
    const TermId id = end_id();
    char* p = record;
    *p++ = static_cast<char>(e.code);
    std::memcpy(p, &id, 4);
    p += 4;
    if (e.code == Code::Typed) {
      std::memcpy(p, &e.datatype, 4);
      p += 4;
    }
    auto len = static_cast<std::uint32_t>(e.text.size());
    std::memcpy(p, &len, 4);
    std::memcpy(p + 4, e.text.data(), e.text.size());
    p += 4 + e.text.size();
    if (e.code == Code::Tagged) {
      auto m = static_cast<std::uint32_t>(e.language.size());
      std::memcpy(p, &m, 4);
      std::memcpy(p + 4, e.language.data(), e.language.size());
    }
    index.insert(Slot{record, hash});
    records.push_back(record);
    return id;
  }

  std::optional<TermId> find(const Hashed& e) const {
    auto it = index.find(e);
    if (it == index.end()) return std::nullopt;
    return id_of(it->record);
  }

  TermId first_id;
  std::vector<std::unique_ptr<char[]>> chunks;
  char* current = nullptr;
  std::size_t current_size = 0;
  std::size_t used = 0;
  std::vector<const char*> records;
  HashSet<Slot, Hash, Eq> index;
};

TermDictionary::TermDictionary() : top_(std::make_unique<Layer>(0)) {}

TermDictionary::TermDictionary(const TermDictionary& other)
    : frozen_(other.frozen_), top_(std::make_unique<Layer>(*other.top_)) {}

TermDictionary& TermDictionary::operator=(const TermDictionary& other) {
  if (this != &other) {
    frozen_ = other.frozen_;
    top_ = std::make_unique<Layer>(*other.top_);
  }
  return *this;
}

TermDictionary::TermDictionary(TermDictionary&&) noexcept = default;
TermDictionary& TermDictionary::operator=(TermDictionary&&) noexcept = default;
TermDictionary::~TermDictionary() = default;

std::size_t TermDictionary::size() const {
  return top_->end_id();
}

const TermDictionary::Layer* TermDictionary::layer_of(TermId id) const {
  if (id >= top_->first_id) return top_.get();
  auto it = std::upper_bound(frozen_.begin(), frozen_.end(), id,
                             [](TermId v, const auto& layer) { return v < layer->first_id; });
  return (it - 1)->get();
}

std::optional<TermId> TermDictionary::find_encoded(const Encoded& key) const {
  return find_hashed(Hashed{key, absl::HashOf(key)});
}

std::optional<TermId> TermDictionary::find_hashed(const Hashed& key) const {
  if (auto id = top_->find(key)) return id;
  for (auto it = frozen_.rbegin(); it != frozen_.rend(); ++it) {
    if (auto id = (*it)->find(key)) return id;
  }
  return std::nullopt;
}

// The datatype of a typed literal is resolved by datatype_id, which may find nothing; then the
// term has no key.
template <typename DatatypeId>
std::optional<TermDictionary::Encoded> TermDictionary::encode(TermView term,
                                                              DatatypeId&& datatype_id) {
  Encoded key;
  key.text = term.value;
  switch (term.kind) {
    case TermKind::Iri:
      key.code = Code::Iri;
      break;
    case TermKind::BlankNode:
      key.code = Code::Blank;
      break;
    case TermKind::Literal:
      if (!term.language.empty()) {
        key.code = Code::Tagged;
        key.language = term.language;
      } else if (!term.datatype.empty()) {
        std::optional<TermId> dt = datatype_id(TermView::iri(term.datatype));
        if (!dt) return std::nullopt;
        key.code = Code::Typed;
        key.datatype = *dt;
      } else {
        key.code = Code::Simple;
      }
      break;
  }
  return key;
}

std::optional<TermId> TermDictionary::find(TermView term) const {
  auto key = encode(term, [this](TermView dt) { return find(dt); });
  if (!key) return std::nullopt;
  return find_encoded(*key);
}

TermId TermDictionary::intern(TermView term) {
  auto key = encode(term, [this](TermView dt) { return std::optional<TermId>(intern(dt)); });
  return intern_hashed(Hashed{*key, absl::HashOf(*key)});
}

TermId TermDictionary::intern_hashed(const Hashed& key) {
  if (auto id = find_hashed(key)) return *id;
  return top_->add(key.key, key.hash);
}

void TermDictionary::intern_all(std::span<const TermView> terms, std::span<TermId> ids) {
  // How far ahead of the lookup under way: further, the misses of too many lookups compete for
  // the cache.
  constexpr std::size_t kSlotsAhead = 32;
  constexpr std::size_t kRecordsAhead = 16;
  // A literal whose datatype is not interned yet has no key here: interning its datatype now
  // would change the order in which ids are given. It is interned as intern() does, unfetched.
  std::vector<std::optional<Encoded>> keys;
  std::vector<std::size_t> hashes;
  keys.reserve(terms.size());
  hashes.reserve(terms.size());
  for (const TermView& term : terms) {
    keys.push_back(encode(term, [this](TermView dt) { return find(dt); }));
    hashes.push_back(keys.back() ? absl::HashOf(*keys.back()) : 0);
  }
  // Lookups ahead run through the table without looking at records; the one record a lookup
  // would compare with is fetched half as far ahead.
  const Layer& top = *top_;
  for (std::size_t i = 0; i < terms.size() + kSlotsAhead; ++i) {
    if (i < terms.size() && keys[i]) top.index.prefetch(Hashed{*keys[i], hashes[i]});
    if (const std::size_t r = i - (kSlotsAhead - kRecordsAhead);
        i >= kSlotsAhead - kRecordsAhead && r < terms.size() && keys[r]) {
      RecordPrefetch probe{Hashed{*keys[r], hashes[r]}};
      top.index.find(probe);
      if (probe.candidate != nullptr) __builtin_prefetch(probe.candidate);
    }
    if (i < kSlotsAhead) continue;
    const std::size_t t = i - kSlotsAhead;
    ids[t] = keys[t] ? intern_hashed(Hashed{*keys[t], hashes[t]}) : intern(terms[t]);
  }
}

TermView TermDictionary::term(TermId id) const {
  Encoded e = layer_of(id)->decode(id);
  switch (e.code) {
    case Code::Iri:
      return TermView::iri(e.text);
    case Code::Blank:
      return TermView::blank(e.text);
    case Code::Simple:
      return TermView::literal(e.text);
    case Code::Tagged:
      return TermView::tagged(e.text, e.language);
    case Code::Typed:
      return TermView::typed(e.text, term(e.datatype).value);
  }
  return {};
}

void TermDictionary::freeze() {
  if (top_->records.empty()) return;
  TermId next = top_->end_id();
  frozen_.push_back(std::shared_ptr<const Layer>(std::move(top_)));
  top_ = std::make_unique<Layer>(next);
}

}  // namespace rdf
