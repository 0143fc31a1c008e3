#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace rdf {

// The most bytes one term may hold, its text and language tag together: a term dictionary keeps
// lengths in 32 bits.
inline constexpr std::size_t kMaxTermBytes = std::numeric_limits<std::uint32_t>::max();

// Thrown where a longer term would be kept. It is bad input, not a fault of the program: the
// engine reports it as such, whichever step met the term.
class TermTooLarge : public std::length_error {
 public:
  TermTooLarge() : std::length_error("an RDF term of 4 GiB or more") {}
};

// Throws TermTooLarge unless a term of this text and language tag fits in kMaxTermBytes.
inline void check_term_size(std::string_view text, std::string_view language) {
  if (text.size() > kMaxTermBytes || language.size() > kMaxTermBytes - text.size()) {
    throw TermTooLarge();
  }
}

}  // namespace rdf
