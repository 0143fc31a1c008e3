#include "rdf/jsonld_reader.hpp"

#include <string>

#include "rdf/declared_prefixes.hpp"
#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/expansion.hpp"
#include "rdf/jsonld/json_text.hpp"
#include "rdf/jsonld/to_rdf.hpp"

namespace rdf {

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink) {
  return read_jsonld(text, options, sink, nullptr);
}

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink, jsonld::DocumentLoader loader) {
  auto document = jsonld::parse_json(text);
  if (!document) return std::unexpected(ParseError{std::move(document.error())});
  // Each stage's input is released once the next stage has what it needs.
  std::optional<std::string> base;
  if (options.base) base = std::string(*options.base);
  jsonld::Documents documents{std::move(loader), {}};
  DeclaredPrefixes prefixes;
  try {
    jsonld::Json expanded = jsonld::expand_document(*document, base, documents, prefixes);
    *document = jsonld::Json();
    jsonld::to_rdf(std::move(expanded), options, sink);
  } catch (const jsonld::Error& error) {
    return std::unexpected(ParseError{error.message()});
  } catch (const nlohmann::json::exception& error) {
    // A value of an unexpected JSON type that no check above caught.
    return std::unexpected(ParseError{error.what()});
  }
  return prefixes.take();
}

}  // namespace rdf
