#pragma once

// Runs test code on a thread with a small stack, as Python may give its threads
// (threading.stack_size): deep input must end in the operation's error there, not in a crash.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace rdf::testing {

inline constexpr std::size_t kSmallStack = 256 * 1024;

// Runs `work` on a new thread with a stack of `stack_size` bytes and waits for it.
inline void run_on_small_stack(const std::function<void()>& work,
                               std::size_t stack_size = kSmallStack) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread;
  const auto body = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  const int created =
      pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work));
  EXPECT_EQ(created, 0);
  if (created == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// The same for work that gives a value: returns that value.
template <typename Work>
auto on_small_stack(Work&& work, std::size_t stack_size = kSmallStack) {
  std::optional<decltype(work())> value;
  run_on_small_stack([&] { value.emplace(work()); }, stack_size);
  return std::move(value).value();
}

}  // namespace rdf::testing
