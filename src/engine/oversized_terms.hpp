#pragma once

#include <string>
#include <utility>

#include "engine/error.hpp"
#include "rdf/term_too_large.hpp"

namespace engine {

// The message of the error a term too large to keep gives, whichever step met it: a reader, a
// SPARQL expression, the report.
inline constexpr const char* kTermTooLarge =
    "RDF term too large: a term must be shorter than 4 GiB";

// Runs engine work that returns a Result. Any step of it may meet a term too large to keep, deep
// inside a reader or a query, and the term store refuses it by throwing; here that becomes the
// engine's Invalid error, as bad input.
template <typename Work>
auto refusing_oversized_terms(Work&& work) -> decltype(std::forward<Work>(work)()) {
  try {
    return std::forward<Work>(work)();
  } catch (const rdf::TermTooLarge&) {
    return fail(Error::invalid(kTermTooLarge));
  }
}

}  // namespace engine
