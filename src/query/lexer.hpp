#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace query {

// A syntax fault at a byte offset of the query text.
struct SyntaxError {
  std::string message;
  std::size_t offset = 0;
};

enum class TokenKind : std::uint8_t {
  Iri,             // text: the IRI reference as written between < and >
  PrefixedName,    // text: the prefix; local: the local part with escapes removed
  BlankNodeLabel,  // text: the label without "_:"
  Variable,        // text: the name without ? or $
  LangTag,         // text: the tag without @
  Integer,         // text: the lexical form, sign included
  Decimal,
  Double,
  String,       // text: the value with escapes removed
  Name,         // keywords, `a`, true/false and built-in function names
  Punctuation,  // text: the operator or delimiter
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  std::string local;
  std::size_t offset = 0;
  std::size_t end = 0;  // offset just past the token

  bool is(std::string_view punctuation) const {
    return kind == TokenKind::Punctuation && text == punctuation;
  }
  bool is_number() const {
    return kind == TokenKind::Integer || kind == TokenKind::Decimal || kind == TokenKind::Double;
  }
  bool is_signed_number() const { return is_number() && (text[0] == '+' || text[0] == '-'); }
};

// Replaces the \uXXXX and \UXXXXXXXX escapes of a query text by the characters they name, in
// one pass, as SPARQL does before any other processing.
std::expected<std::string, SyntaxError> unescape_code_points(std::string_view text);

// Splits an escape-free, valid UTF-8 query text into tokens; the last token is End.
std::expected<std::vector<Token>, SyntaxError> tokenize(std::string_view text);

}  // namespace query
