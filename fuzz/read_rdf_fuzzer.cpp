// Reads the input as one document of the syntax chosen at build time into a dataset and writes
// the dataset back out, the path a user's parse takes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/graph.hpp"
#include "rdf/syntax.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto dataset =
      engine::graph::parse_dataset(text, rdf::Syntax::VB_FUZZ_SYNTAX, "http://example.org/a/b?q#f");
  if (dataset) (void)engine::graph::serialize(*dataset);
  return 0;
}
