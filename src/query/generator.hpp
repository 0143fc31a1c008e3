#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace query {

// A lazily produced sequence: a coroutine that co_yields values, pulled one at a time with
// next(). Lets every operator of the evaluator stream its solutions without materialising them.
template <typename T>
class Generator {
 public:
  struct promise_type {
    std::optional<T> current;

    Generator get_return_object() {
      return Generator(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(T value) {
      current = std::move(value);
      return {};
    }
    void return_void() {}
    // Nothing throws in the evaluator but allocation; let that reach the module boundary.
    void unhandled_exception() { throw; }
  };

  Generator() = default;
  Generator(Generator&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Generator& operator=(Generator&& other) noexcept {
    if (this != &other) {
      destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;
  ~Generator() { destroy(); }

  // The next value, or null at the end: a sequence of pointers gives the pointer itself, any
  // other sequence a pointer to its value, valid until the following call.
  auto next() -> std::conditional_t<std::is_pointer_v<T>, T, T*> {
    if (!handle_ || handle_.done()) return nullptr;
    handle_.promise().current.reset();
    handle_.resume();
    if (handle_.done()) return nullptr;
    if constexpr (std::is_pointer_v<T>) {
      return *handle_.promise().current;
    } else {
      return &*handle_.promise().current;
    }
  }

 private:
  explicit Generator(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  std::coroutine_handle<promise_type> handle_;
};

}  // namespace query
