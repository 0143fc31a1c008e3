#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace rdf::testing {

// The stack a Python thread may run on (threading.stack_size): deep input must end in the
// operation's error there, not in a crash.
inline constexpr std::size_t kSmallStack = 256 * 1024;

// Runs `work` on a new thread with a stack of `bytes` and returns what it returned.
template <typename Work>
auto on_small_stack(Work&& work, std::size_t bytes = kSmallStack) {
  using Value = decltype(work());
  struct Call {
    std::function<Value()> work;
    std::optional<Value> value;
  } call{std::forward<Work>(work), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        auto* c = static_cast<Call*>(argument);
        c->value.emplace(c->work());
        return nullptr;
      },
      &call);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(created, 0);
  if (created == 0) pthread_join(thread, nullptr);
  return std::move(call.value).value();
}

}  // namespace rdf::testing
