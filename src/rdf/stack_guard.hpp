#pragma once

#include <cstddef>
#include <cstdint>

namespace rdf {

// The native stack that the calling thread really has. Every recursion that input can drive asks
// its guard at each level, so deep input ends in that operation's error rather than a crash,
// whatever stack the host gave the thread: Python threads may run on a few hundred KiB, and a
// depth limit counted in levels cannot know that.
class StackGuard {
 public:
  // Room kept free below the deepest checked frame: the frames between two checks and the path
  // that turns the refusal into an error must fit in it, with sanitizer-sized frames too.
  static constexpr std::size_t kDefaultReserve = 128 * 1024;

  // Reads the bounds of the calling thread's stack. A guard serves the thread that built it.
  explicit StackGuard(std::size_t reserve = kDefaultReserve);

  // Whether the calling frame has come within the reserve of the stack's end.
  bool exhausted() const { return current_frame() < limit_; }

  // Bytes between the calling frame and the reserve; zero once exhausted.
  std::size_t remaining() const {
    const std::uintptr_t here = current_frame();
    return here > limit_ ? here - limit_ : 0;
  }

 private:
  static std::uintptr_t current_frame() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  }

  std::uintptr_t limit_;
};

}  // namespace rdf
