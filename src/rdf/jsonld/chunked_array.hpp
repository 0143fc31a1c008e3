#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace rdf::jsonld {

// A growing array that never moves what it holds: it adds fixed-size chunks, so growing it costs
// no copy of all before and no moment with the old and the new storage both alive. A failed
// allocation leaves it as it was.
template <typename T>
class ChunkedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return chunks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> kShift][i & kMask]; }

  // The index of the new element.
  std::uint32_t push_back(const T& value) {
    if ((size_ & kMask) == 0 && (size_ >> kShift) == chunks_.size()) {
      if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(16, 2 * chunks_.size()));
      }
      chunks_.push_back(std::make_unique_for_overwrite<T[]>(kChunk));
    }
    (*this)[size_] = value;
    return static_cast<std::uint32_t>(size_++);
  }

 private:
  static constexpr std::size_t kShift = 12;
  static constexpr std::size_t kChunk = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kChunk - 1;

  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace rdf::jsonld
