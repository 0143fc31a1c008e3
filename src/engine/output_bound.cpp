/*
 * Keeps three running totals for OutputBound: triples, text bytes and rendered bytes. Each add_
 * call raises its total only when the result stays within its limit. Otherwise it returns a
 * report-too-large error and leaves the total unchanged.
 */
#include "engine/output_bound.hpp"

#include <string>

namespace engine {

namespace {

// Adds `count` to `total` unless that would take it past `limit`.
bool add_within(std::uint64_t& total, std::uint64_t count, std::uint64_t limit) {
  // Testing count against limit - total avoids overflowing total + count; since total never passes
  // limit, the subtraction cannot wrap. E.g. limit 10, total 7: a count of 3 brings it to 10,
  // while 4 is refused.
  if (count > limit - total) return false;
  total += count;
  return true;
}

}  // namespace

Result<void> OutputBound::add_triples(std::uint64_t count) {
  if (add_within(triples_, count, limits_.triples)) return {};
  return fail(Error::runtime("Validation report too large: its graph would exceed " +
                             std::to_string(limits_.triples) + " triples"));
}

Result<void> OutputBound::add_text(std::uint64_t bytes) {
  if (add_within(text_bytes_, bytes, limits_.text_bytes)) return {};
  return fail(text_too_large());
}

// Renderings have their own running total but share the text limit, so rendering_room() shrinks
// only as renderings are counted.
Result<void> OutputBound::add_rendered(std::uint64_t bytes) {
  if (add_within(rendered_bytes_, bytes, limits_.text_bytes)) return {};
  return fail(text_too_large());
}

Error OutputBound::text_too_large() const {
  return Error::runtime("Validation report too large: its text and warnings would exceed " +
                        std::to_string(limits_.text_bytes) + " bytes");
}

}  // namespace engine
