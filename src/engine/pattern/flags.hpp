#pragma once

#include <string>

namespace engine::regex {

// The Python-dialect flags in force at one point of a pattern.
struct Flags {
  bool ignore_case = false;  // i
  bool multi_line = false;   // m
  bool dot_all = false;      // s
  bool verbose = false;      // x: handled by the translator alone
  bool ascii = false;        // a: handled by the translator alone

  // The engine's inline-flag text for the letters it receives, set letters before "-" and clear
  // letters after: "-ims", "i-ms", "ims-". The ASCII flag has no engine letter; the translator
  // spells out every class and folding it changes.
  std::string backend() const;
};

}  // namespace engine::regex
