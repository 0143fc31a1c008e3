/*
 * Turns a byte span of a text into an error message with line and column numbers. Positions are
 * found by scanning from the start of the text each time an error is built.
 */
#include "rdf/parse_location.hpp"

#include <algorithm>

namespace rdf {

namespace {

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counted only when an error is reported, so reading never pays for line tracking.
Position position_of(std::string_view text, std::size_t offset) {
  Position p;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    char c = text[i];
    // A line ends at LF, at a CR not followed by LF, or at a CR that ends the text; in CRLF only
    // the LF counts and the CR adds no column. UTF-8 continuation bytes add no column, so columns
    // count code points.
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++p.line;
      p.column = 1;
    } else if (c != '\r' && !is_continuation_byte(c)) {
      ++p.column;
    }
  }
  return p;
}

}  // namespace

ParseError located_error(std::string_view text, std::size_t begin, std::size_t end,
                         std::string_view message) {
  Position from = position_of(text, begin);
  Position to = position_of(text, std::max(begin, end));
  std::string out = "Parser error ";
  // A span of at most one code point gives the single-position form: begin and end at column 5, or
  // end at column 6, both read "at line L column 5".
  if (from.line == to.line && to.column <= from.column + 1) {
    out += "at line " + std::to_string(from.line) + " column " + std::to_string(from.column);
  } else if (from.line == to.line) {
    out += "at line " + std::to_string(from.line) + " between columns " +
           std::to_string(from.column) + " and " + std::to_string(to.column);
  } else {
    out += "between line " + std::to_string(from.line) + " column " + std::to_string(from.column) +
           " and line " + std::to_string(to.line) + " column " + std::to_string(to.column);
  }
  out += ": ";
  out += message;
  return ParseError{std::move(out)};
}

}  // namespace rdf
