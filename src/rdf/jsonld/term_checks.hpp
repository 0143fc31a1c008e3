#pragma once

#include <cstdint>
#include <vector>

#include "rdf/jsonld/string_pool.hpp"

namespace rdf::jsonld {

// Whether the texts of a pool are RDF terms of a kind, each text checked once however often the
// document uses it.
class TermChecks {
 public:
  explicit TermChecks(const StringPool& strings) : strings_(strings) {}

  // An absolute IRI by RFC 3987.
  bool iri(StringPool::Id id);
  // A well-formed language tag.
  bool language(StringPool::Id id);

 private:
  enum Answer : std::uint8_t { kUnknown, kYes, kNo };
  template <typename Check>
  bool answer(std::vector<Answer>& answers, StringPool::Id id, Check check);

  const StringPool& strings_;
  std::vector<Answer> iri_;
  std::vector<Answer> language_;
};

}  // namespace rdf::jsonld
