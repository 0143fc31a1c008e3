#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "rdf/xsd/value.hpp"

namespace rdf::xsd::test_support {

// The value of a lexical form the test knows to be valid.
inline Value value_of(Datatype datatype, std::string_view text) {
  auto value = parse(datatype, text);
  EXPECT_TRUE(value.has_value()) << local_name(datatype) << " " << text;
  return value.value_or(Value{});
}

}  // namespace rdf::xsd::test_support
