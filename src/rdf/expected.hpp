#pragma once

#include <expected>
#include <type_traits>
#include <utility>

namespace rdf {

// std::expected whose result cannot be dropped unread: a call that ignores a returned error
// draws a warning (an error under -Werror). libstdc++ does not mark std::expected itself, and an
// attribute on an alias is not kept, so the mark needs a type of its own.
template <typename T, typename E>
class [[nodiscard]] Expected : public std::expected<T, E> {
  using Base = std::expected<T, E>;

 public:
  using Base::Base;
  using Base::operator=;

  constexpr Expected() = default;

  // The monadic members and std::expected-typed helpers hand back the base type; taking it back
  // keeps them usable where an Expected is returned.
  constexpr Expected(const Base& other) : Base(other) {}
  constexpr Expected(Base&& other) noexcept(std::is_nothrow_move_constructible_v<Base>)
      : Base(std::move(other)) {}
};

}  // namespace rdf
