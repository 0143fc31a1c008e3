#include "rdf/jsonld_reader.hpp"

#include <algorithm>
#include <string>

#include "rdf/declared_prefixes.hpp"
#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/expansion.hpp"
#include "rdf/jsonld/json_text.hpp"
#include "rdf/jsonld/node_map.hpp"
#include "rdf/jsonld/to_rdf.hpp"
#include "rdf/try.hpp"

namespace rdf {

namespace {

// The memory that processed scoped contexts may hold for reuse, in bytes: enough for any context
// the document can spell out, and in proportion to it.
std::size_t context_budget(std::string_view text) {
  constexpr std::size_t kMinimum = std::size_t{1} << 20;
  constexpr std::size_t kBytesPerByte = 16;
  return std::max(kMinimum, text.size() * kBytesPerByte);
}

std::unexpected<ParseError> refused(const jsonld::Error& error) {
  return std::unexpected(ParseError{error.message()});
}

}  // namespace

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink) {
  return read_jsonld(text, options, sink, nullptr);
}

std::expected<Prefixes, ParseError> read_jsonld(std::string_view text, const ReaderOptions& options,
                                                QuadSink& sink, jsonld::DocumentLoader loader) {
  jsonld::Workspace workspace(text, std::move(loader));
  auto document = VB_TRY(jsonld::parse_json(text, workspace.json(), workspace.texts()));
  DeclaredPrefixes prefixes;
  jsonld::NodeMap map(workspace);
  {
    std::optional<std::string_view> base;
    if (options.base) base = workspace.strings().keep(*options.base);
    // Each item of the expanded form goes into the node map as soon as it is complete. A fault
    // of the expansion is reported before one the node map met earlier, as when the whole
    // document is expanded first.
    const jsonld::Status expanded =
        jsonld::expand_document(document, base, workspace, prefixes, context_budget(text), map);
    if (!expanded) return refused(expanded.error());
    if (map.error()) return refused(*map.error());
  }
  // The node map holds all it needs: the JSON goes before the statements are written.
  workspace.release_json();
  if (auto written = jsonld::write_rdf(map, workspace, options, sink); !written) {
    return refused(written.error());
  }
  return prefixes.take();
}

}  // namespace rdf
