#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "rdf/term_dictionary.hpp"

namespace rdf {

namespace index_key_sort_detail {

// Keys of ids below 2^b need only b bits a component; the keys of a bulk load usually fit one
// 64-bit word together, which halves the bytes each radix pass moves compared with whole keys.
template <std::size_t N>
class KeyPacking {
 public:
  explicit KeyPacking(const std::array<TermId, N>& largest) {
    unsigned total = 0;
    for (std::size_t c = N; c-- > 0;) {
      width_[c] = static_cast<unsigned>(std::bit_width(largest[c]));
      shift_[c] = total;
      total += width_[c];
    }
    bits_ = total;
  }

  bool fits() const { return bits_ <= 64; }
  unsigned bits() const { return bits_; }

  std::uint64_t pack(const std::array<TermId, N>& key) const {
    std::uint64_t word = 0;
    for (std::size_t c = 0; c < N; ++c) {
      if (width_[c] != 0) word |= static_cast<std::uint64_t>(key[c]) << shift_[c];
    }
    return word;
  }

  std::array<TermId, N> unpack(std::uint64_t word) const {
    std::array<TermId, N> key{};
    for (std::size_t c = 0; c < N; ++c) {
      if (width_[c] != 0) {
        key[c] = static_cast<TermId>((word >> shift_[c]) & ((std::uint64_t{1} << width_[c]) - 1));
      }
    }
    return key;
  }

 private:
  std::array<unsigned, N> width_{}, shift_{};
  unsigned bits_ = 0;
};

// Least-significant-digit radix sort of words whose set bits lie below `bits`. Digits of 11 bits
// keep each pass's counters and write positions within the first-level cache; every histogram
// is counted in one read of the input, and a pass whose digit is the same in every word is
// skipped.
inline void radix_sort_words(std::vector<std::uint64_t>& words, unsigned bits) {
  constexpr unsigned kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  const unsigned passes = (bits + kDigitBits - 1) / kDigitBits;
  if (words.size() < 2 || passes == 0) return;
  std::vector<std::array<std::size_t, kBuckets>> counts(passes);
  for (auto& c : counts) c.fill(0);
  for (const std::uint64_t w : words) {
    for (unsigned pass = 0; pass < passes; ++pass) {
      ++counts[pass][(w >> (pass * kDigitBits)) & (kBuckets - 1)];
    }
  }
  std::vector<std::uint64_t> scratch(words.size());
  for (unsigned pass = 0; pass < passes; ++pass) {
    const unsigned shift = pass * kDigitBits;
    auto& offsets = counts[pass];
    if (offsets[(words.front() >> shift) & (kBuckets - 1)] == words.size()) continue;
    std::size_t total = 0;
    for (auto& o : offsets) total += std::exchange(o, total);
    for (const std::uint64_t w : words) scratch[offsets[(w >> shift) & (kBuckets - 1)]++] = w;
    words.swap(scratch);
  }
}

// Least-significant-digit radix sort of whole keys over 16-bit digits, for keys too wide to
// pack. A pass whose digit is the same in every key is skipped, so the high digits of small ids
// cost nothing.
template <std::size_t N>
void radix_sort_keys(std::vector<std::array<TermId, N>>& keys) {
  std::vector<std::array<TermId, N>> scratch(keys.size());
  std::vector<std::size_t> offsets(1 << 16);
  for (std::size_t component = N; component-- > 0;) {
    for (unsigned shift : {0u, 16u}) {
      auto digit = [&](const std::array<TermId, N>& k) { return (k[component] >> shift) & 0xFFFF; };
      std::fill(offsets.begin(), offsets.end(), 0);
      for (const auto& k : keys) ++offsets[digit(k)];
      if (keys.empty() || offsets[digit(keys.front())] == keys.size()) continue;
      std::size_t total = 0;
      for (auto& o : offsets) total += std::exchange(o, total);
      for (const auto& k : keys) scratch[offsets[digit(k)]++] = k;
      keys.swap(scratch);
    }
  }
}

}  // namespace index_key_sort_detail

// Hands the keys key_of(0) ... key_of(count - 1) to emit in ascending order, duplicates
// included. Memory for the sort is taken before the first key is emitted.
template <std::size_t N, typename KeyOf, typename Emit>
void for_each_sorted_key(std::size_t count, KeyOf&& key_of, Emit&& emit) {
  using Key = std::array<TermId, N>;
  // Radix passes cost a fixed set of counters each, which only a large load pays back.
  if (count < 4096) {
    std::vector<Key> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keys.push_back(key_of(i));
    std::sort(keys.begin(), keys.end());
    for (const Key& k : keys) emit(k);
    return;
  }
  Key largest{};
  for (std::size_t i = 0; i < count; ++i) {
    const Key k = key_of(i);
    for (std::size_t c = 0; c < N; ++c) largest[c] = std::max(largest[c], k[c]);
  }
  const index_key_sort_detail::KeyPacking<N> packing(largest);
  if (packing.fits()) {
    std::vector<std::uint64_t> words;
    words.reserve(count);
    for (std::size_t i = 0; i < count; ++i) words.push_back(packing.pack(key_of(i)));
    index_key_sort_detail::radix_sort_words(words, packing.bits());
    for (const std::uint64_t w : words) emit(packing.unpack(w));
    return;
  }
  std::vector<Key> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) keys.push_back(key_of(i));
  index_key_sort_detail::radix_sort_keys(keys);
  for (const Key& k : keys) emit(k);
}

}  // namespace rdf
