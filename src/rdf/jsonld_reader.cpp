#include "rdf/jsonld_reader.hpp"

#include <algorithm>
#include <string>

#include "rdf/declared_prefixes.hpp"
#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/expansion.hpp"
#include "rdf/jsonld/json_text.hpp"
#include "rdf/jsonld/to_rdf.hpp"

namespace rdf {

namespace {

// Term definitions that processed scoped contexts may hold for reuse: enough for any context the
// document can spell out, and in proportion to it.
std::size_t context_budget(std::string_view text) {
  constexpr std::size_t kMinimum = 4096;
  constexpr std::size_t kBytesPerTerm = 16;
  return std::max(kMinimum, text.size() / kBytesPerTerm);
}

jsonld::Status read(std::string_view text, const ReaderOptions& options, QuadSink& sink,
                    jsonld::Documents& documents, DeclaredPrefixes& prefixes) {
  auto document = jsonld::parse_json(text);
  if (!document) return std::unexpected(jsonld::Error{std::move(document.error()), {}});
  std::optional<std::string> base;
  if (options.base) base = std::string(*options.base);
  JSONLD_ASSIGN(jsonld::Value expanded, jsonld::expand_document(*document, base, documents,
                                                                prefixes, context_budget(text)));
  // Each stage's input is released once the next stage has what it needs.
  *document = jsonld::Value();
  return jsonld::to_rdf(std::move(expanded), options, sink);
}

}  // namespace

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink) {
  return read_jsonld(text, options, sink, nullptr);
}

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink, jsonld::DocumentLoader loader) {
  jsonld::Documents documents{std::move(loader), {}};
  DeclaredPrefixes prefixes;
  if (auto status = read(text, options, sink, documents, prefixes); !status) {
    return std::unexpected(ParseError{status.error().message()});
  }
  return prefixes.take();
}

}  // namespace rdf
