/*
 * Sorts the i, m and s letters into those set, before the dash, and those cleared after it.
 */
#include "engine/pattern/flags.hpp"

namespace engine::regex {

std::string Flags::backend() const {
  std::string set;
  std::string clear;
  for (auto [letter, on] : {std::pair{'i', ignore_case}, {'m', multi_line}, {'s', dot_all}}) {
    (on ? set : clear) += letter;
  }
  return set + "-" + clear;
}

}  // namespace engine::regex
