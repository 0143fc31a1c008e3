#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/hash_table.hpp"
#include "rdf/term.hpp"
#include "rdf/term_too_large.hpp"

namespace rdf {

using TermId = std::uint32_t;

// Interns terms into dense ids. A dictionary is a stack of layers: the layers below the top are
// frozen and may be shared by several dictionaries (that is what makes a dataset copy cheap);
// only the top layer grows. Ids are stable for the life of the dictionary and its copies. Interning
// a term that does not fit (check_term_size) throws TermTooLarge and changes nothing.
class TermDictionary {
 public:
  TermDictionary();
  TermDictionary(const TermDictionary& other);
  TermDictionary& operator=(const TermDictionary& other);
  TermDictionary(TermDictionary&&) noexcept;
  TermDictionary& operator=(TermDictionary&&) noexcept;
  ~TermDictionary();

  TermId intern(TermView term);
  // Interns terms[i] as ids[i], each with the id intern() would give it in turn. Taking many
  // terms at once lets the cache misses of the lookups ahead overlap the one under way.
  void intern_all(std::span<const TermView> terms, std::span<TermId> ids);
  std::optional<TermId> find(TermView term) const;
  // The view stays valid as long as this dictionary or any copy of it lives.
  TermView term(TermId id) const;
  std::size_t size() const;

  // Moves the growing layer under the shared frozen stack, so later copies share it.
  void freeze();

 private:
  struct Layer;
  struct Encoded;
  struct Hashed;
  struct RecordPrefetch;

  // The lookup key of a term.
  template <typename DatatypeId>
  static std::optional<Encoded> encode(TermView term, DatatypeId&& datatype_id);
  const Layer* layer_of(TermId id) const;
  std::optional<TermId> find_encoded(const Encoded& key) const;
  std::optional<TermId> find_hashed(const Hashed& key) const;
  TermId intern_hashed(const Hashed& key);

  std::vector<std::shared_ptr<const Layer>> frozen_;
  std::unique_ptr<Layer> top_;
};

}  // namespace rdf
