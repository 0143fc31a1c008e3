// Reads the input as one document of the syntax chosen at build time into a dataset, the path a
// user's parse takes, writes the dataset out as N-Quads and reads that back: whatever a reader
// accepts, the writer must put in a form the N-Quads reader takes to the same number of quads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/graph/parse.hpp"
#include "engine/graph/serialize.hpp"
#include "rdf/syntax.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto dataset =
      engine::graph::parse_dataset(text, rdf::Syntax::VB_FUZZ_SYNTAX, "http://example.org/a/b?q#f");
  if (!dataset) return 0;
  auto written = engine::graph::serialize(*dataset);
  if (!written) return 0;
  auto reread = engine::graph::parse_dataset(*written, rdf::Syntax::NQuads, std::nullopt);
  if (!reread || reread->size() != dataset->size()) __builtin_trap();
  return 0;
}
