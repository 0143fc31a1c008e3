/*
 * Builds the N-Quads text of a dataset by appending one line per quad through the writer, then
 * scans the finished text for invalid UTF-8 before handing it back.
 */
#include "engine/graph/serialize.hpp"

#include "rdf/ntriples_writer.hpp"
#include "rdf/try.hpp"
#include "rdf/utf8.hpp"

namespace engine::graph {

Result<std::string> serialize(const rdf::Dataset& dataset) {
  std::string out;
  dataset.for_each({}, [&](const rdf::QuadIds& q) { rdf::write_quad(out, dataset.quad(q)); });
  VB_TRY(check_utf8(out));
  return out;
}

Result<void> check_utf8(std::string_view text) {
  if (auto bad = rdf::find_invalid_utf8(text)) {
    return fail(Error::runtime("invalid utf-8 sequence from index " + std::to_string(*bad)));
  }
  return {};
}

}  // namespace engine::graph
