#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

namespace vb::testing {

// CI sets VB_REQUIRE_SUITES: there a missing W3C suite fails its runner, so that a runner cannot
// stay green by not running; a developer's local run without the suites skips them.
inline bool suites_required() {
  const char* value = std::getenv("VB_REQUIRE_SUITES");
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

}  // namespace vb::testing

// Ends the calling test when `path` does not exist: a failure under VB_REQUIRE_SUITES, else a
// skip. A macro because both must return from the test body.
#define VB_REQUIRE_SUITE(path)                                                       \
  do {                                                                               \
    if (!std::filesystem::exists(path)) {                                            \
      if (::vb::testing::suites_required()) {                                        \
        FAIL() << "no test suite at " << (path) << ", and VB_REQUIRE_SUITES is set"; \
      }                                                                              \
      GTEST_SKIP() << "no test suite at " << (path);                                 \
    }                                                                                \
  } while (false)
