// Parses the input as a SPARQL query and prints its algebra.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "query/parser.hpp"
#include "query/printer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  query::ParseOptions options;
  options.base_iri = "http://example.org/a/b";
  options.prefixes = {{"ex", "http://example.org/"}};
  auto parsed = query::parse_query(text, options);
  if (parsed) (void)query::to_sse(*parsed);
  return 0;
}
