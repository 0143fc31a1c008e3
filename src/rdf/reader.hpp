#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rdf/syntax.hpp"
#include "rdf/term.hpp"

namespace rdf {

// A reader's failure; the message locates the fault where the input allows, for example
// "Parser error at line 3 column 7: expected '.'".
struct ParseError {
  std::string message;
};

// Receives quads as a reader produces them. The views are valid only during the call.
class QuadSink {
 public:
  virtual ~QuadSink() = default;
  virtual void on_quad(const QuadView& quad) = 0;
};

struct ReaderOptions {
  // Already checked to be an absolute IRI; used only by syntaxes that take a base.
  std::optional<std::string_view> base;
  // When false, a quad outside the default graph fails with "Named graphs are not allowed".
  bool keep_named_graphs = true;
};

// (prefix, namespace) declarations, each prefix once with its last namespace.
using Prefixes = std::vector<std::pair<std::string, std::string>>;

// Reads a whole document, handing each quad to the sink in document order, and returns the
// prefixes it declared. The first syntax error ends the read.
std::expected<Prefixes, ParseError> read_rdf(std::string_view text, Syntax syntax,
                                             const ReaderOptions& options, QuadSink& sink);

}  // namespace rdf
