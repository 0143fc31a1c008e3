#pragma once

#include <expected>
#include <utility>

// Passes an error up. VB_TRY(expr) evaluates an expression of a std::expected type: holding an
// error, it returns that error from the enclosing function, whose own expected type has the same
// error type; holding a value, it yields the value (moved out), or nothing for expected<void, E>.
//
//   rdf::Term subject = VB_TRY(read_subject());
//   VB_TRY(expect_dot());
//
// Where the error changes on its way up (a prefix added, another kind), write the check by hand.
// A GNU statement expression (GCC and Clang) lets the value initialise a variable.
#define VB_TRY(...)                                                  \
  ({                                                                 \
    auto&& vb_try_result_ = (__VA_ARGS__);                           \
    if (!vb_try_result_) [[unlikely]]                                \
      return ::std::unexpected(::std::move(vb_try_result_).error()); \
    *::std::move(vb_try_result_);                                    \
  })
