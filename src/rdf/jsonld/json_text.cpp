#include "rdf/jsonld/json_text.hpp"

#include <algorithm>

#include "rdf/concat.hpp"

namespace rdf::jsonld {

namespace {

std::string located(std::string_view text, std::size_t offset, std::string_view message) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1);
  return concat("Parser error at line ", line, " column ", column + 1, ": ", message);
}

// The offset of the first bracket that opens a level beyond the limit, if any.
std::optional<std::size_t> too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<nlohmann::json, std::string> parse_json(std::string_view text) {
  if (auto offset = too_deep(text)) {
    return std::unexpected(located(text, *offset, "JSON nested too deeply"));
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 2:
    // syntax error ..."; keep the part after its own location.
    std::string_view what = error.what();
    if (auto column = what.find("column "); column != std::string_view::npos) {
      if (auto colon = what.find(": ", column); colon != std::string_view::npos) {
        what.remove_prefix(colon + 2);
      }
    }
    return std::unexpected(located(text, error.byte == 0 ? 0 : error.byte - 1, what));
  } catch (const nlohmann::json::exception& error) {
    // Faults found after the text was tokenised, such as a number too large for a double.
    std::string_view what = error.what();
    if (auto bracket = what.find("] "); bracket != std::string_view::npos) {
      what.remove_prefix(bracket + 2);
    }
    return std::unexpected(concat("Parser error: ", what));
  }
}

}  // namespace rdf::jsonld
