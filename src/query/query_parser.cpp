#include "query/query_parser.hpp"

#include <algorithm>
#include <cctype>

#include <absl/strings/str_cat.h>

#include "query/name_characters.hpp"
#include "rdf/iri.hpp"
#include "rdf/parse_location.hpp"
#include "rdf/utf8.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End:
      return "the end of the query";
    case TokenKind::Iri:
      return "<" + token.text + ">";
    case TokenKind::PrefixedName:
      return "'" + token.text + ":" + token.local + "'";
    case TokenKind::BlankNodeLabel:
      return "'_:" + token.text + "'";
    case TokenKind::Variable:
      return "'?" + token.text + "'";
    case TokenKind::LangTag:
      return "'@" + token.text + "'";
    case TokenKind::String:
      return "a string";
    default:
      return "'" + token.text + "'";
  }
}

ParseError located(std::string_view text, const SyntaxError& error) {
  return {rdf::located_error(text, error.offset, error.offset, error.message).message};
}

bool is_valid_variable_name(std::string_view name) {
  if (name.empty() || rdf::find_invalid_utf8(name)) return false;
  const char32_t first = chars::decode_at(name, 0).value;
  if (!chars::is_pn_chars_u(first) && !chars::is_digit(first)) return false;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto code_point = chars::decode_at(name, pos);
    if (!chars::is_varname_char(code_point.value)) return false;
    pos += code_point.length;
  }
  return true;
}

}  // namespace

// ---- tokens ----

QueryParser::QueryParser(std::vector<Token> tokens, const ParseOptions& options)
    : tokens_(std::move(tokens)) {
  if (options.base_iri) (void)iris_.set_base(*options.base_iri);  // checked by parse_query
  for (const auto& [prefix, iri] : options.prefixes) prefixes_[prefix] = iri;
  bound_variables_.insert(options.bound_variables.begin(), options.bound_variables.end());
}

const Token& QueryParser::peek(std::size_t ahead) const {
  return tokens_[std::min(index_ + ahead, tokens_.size() - 1)];
}

const Token& QueryParser::advance() {
  const Token& token = tokens_[index_];
  if (index_ + 1 < tokens_.size()) ++index_;
  return token;
}

bool QueryParser::is_keyword(std::string_view keyword, std::size_t ahead) const {
  const Token& token = peek(ahead);
  return token.kind == TokenKind::Name && equals_ignoring_case(token.text, keyword);
}

bool QueryParser::accept_keyword(std::string_view keyword) {
  if (!is_keyword(keyword)) return false;
  advance();
  return true;
}

void QueryParser::expect_keyword(std::string_view keyword) {
  if (!accept_keyword(keyword)) fail_expected(absl::StrCat("'", std::string(keyword), "'"));
}

bool QueryParser::accept(std::string_view punctuation) {
  if (!peek().is(punctuation)) return false;
  advance();
  return true;
}

void QueryParser::expect(std::string_view punctuation) {
  if (!accept(punctuation)) fail_expected(absl::StrCat("'", std::string(punctuation), "'"));
}

void QueryParser::fail(std::string message) const {
  fail_at(peek().offset, std::move(message));
}

void QueryParser::fail_at(std::size_t offset, std::string message) const {
  throw ParseFailure{{std::move(message), offset}};
}

void QueryParser::fail_expected(std::string_view what) const {
  fail(absl::StrCat("expected ", std::string(what), " but found ", describe(peek())));
}

void QueryParser::check_stack() const {
  if (stack_.exhausted()) fail("the query nests too deeply for the thread's stack");
}

DepthGuard::DepthGuard(QueryParser& parser) : parser_(parser) {
  parser_.check_stack();
  ++parser_.nesting_;
  ++parser_.height_;
  if (parser_.nesting_ > kMaxNestingDepth) {
    parser_.fail(absl::StrCat("the query nests deeper than ", kMaxNestingDepth, " levels"));
  }
  if (parser_.height_ > kMaxTreeHeight) {
    parser_.fail(absl::StrCat("the query's algebra is deeper than ", kMaxTreeHeight, " levels"));
  }
}

DepthGuard::~DepthGuard() {
  --parser_.nesting_;
  --parser_.height_;
}

ChainGuard::~ChainGuard() {
  parser_.height_ -= links_;
}

void ChainGuard::add() {
  ++parser_.height_;
  ++links_;
  if (parser_.height_ > kMaxTreeHeight) {
    parser_.fail(absl::StrCat("the query's algebra is deeper than ", kMaxTreeHeight, " levels"));
  }
}

// ---- terms ----

std::string QueryParser::resolve(std::string_view reference) const {
  std::string scratch;
  const auto resolved = iris_.resolve(reference, scratch);
  if (!resolved) fail(resolved.error());
  return std::string(*resolved);
}

bool QueryParser::at_iri() const {
  return peek().kind == TokenKind::Iri || peek().kind == TokenKind::PrefixedName;
}

std::string QueryParser::parse_iri() {
  const Token& token = peek();
  if (token.kind == TokenKind::Iri) {
    std::string iri = resolve(token.text);
    advance();
    return iri;
  }
  if (token.kind != TokenKind::PrefixedName) fail_expected("an IRI");
  const auto found = prefixes_.find(token.text);
  if (found == prefixes_.end()) fail(absl::StrCat("undefined prefix '", token.text, ":'"));
  std::string iri = found->second + token.local;
  advance();
  return iri;
}

Variable QueryParser::parse_variable() {
  if (peek().kind != TokenKind::Variable) fail_expected("a variable");
  return Variable{advance().text};
}

bool QueryParser::at_literal() const {
  const Token& token = peek();
  return token.kind == TokenKind::String || token.is_number() || is_keyword("true") ||
         is_keyword("false");
}

rdf::Term QueryParser::parse_literal() {
  const Token& token = peek();
  switch (token.kind) {
    case TokenKind::Integer:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdInteger));
    case TokenKind::Decimal:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdDecimal));
    case TokenKind::Double:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdDouble));
    case TokenKind::String:
      break;
    default:
      if (is_keyword("true") || is_keyword("false")) {
        std::string value = is_keyword("true") ? "true" : "false";
        advance();
        return rdf::Term::typed(std::move(value), std::string(rdf::vocab::kXsdBoolean));
      }
      fail_expected("a literal");
  }
  std::string lexical = advance().text;
  if (peek().kind == TokenKind::LangTag)
    return rdf::Term::tagged(std::move(lexical), advance().text);
  if (accept("^^")) return rdf::Term::typed(std::move(lexical), parse_iri());
  return rdf::Term::literal(std::move(lexical));
}

rdf::Term QueryParser::parse_data_value() {
  if (at_iri()) return rdf::Term::iri(parse_iri());
  if (at_literal()) return parse_literal();
  fail_expected("an IRI, a literal or UNDEF");
}

rdf::Term QueryParser::fresh_blank_node() {
  return rdf::Term::blank(absl::StrCat(".b", blank_nodes_++));
}

Variable QueryParser::fresh_variable(std::string_view role) {
  return Variable{absl::StrCat(".", std::string(role), generated_variables_++)};
}

// ---- the query ----

Query QueryParser::parse() {
  parse_prologue();
  Query query = parse_query_form();
  if (iris_.has_base()) query.base_iri = iris_.base();
  if (peek().kind != TokenKind::End) fail_expected("the end of the query");
  return query;
}

// ---- public entry points ----

std::expected<Query, ParseError> parse_query(std::string_view text, const ParseOptions& options) {
  if (const auto bad = rdf::find_invalid_utf8(text)) {
    return std::unexpected(located(text, {"invalid UTF-8", *bad}));
  }
  auto unescaped = unescape_code_points(text);
  if (!unescaped) return std::unexpected(located(text, unescaped.error()));
  auto tokens = tokenize(*unescaped);
  if (!tokens) return std::unexpected(located(*unescaped, tokens.error()));
  if (options.base_iri) {
    if (auto base = rdf::parse_iri(*options.base_iri); !base) {
      return std::unexpected(ParseError{"Invalid base IRI: " + base.error()});
    }
  }
  for (const auto& name : options.bound_variables) {
    if (auto variable = make_variable(name); !variable) return std::unexpected(variable.error());
  }
  try {
    return QueryParser(std::move(*tokens), options).parse();
  } catch (const ParseFailure& failure) {
    return std::unexpected(located(*unescaped, failure.error));
  }
}

std::expected<Variable, ParseError> make_variable(std::string_view name) {
  if (!is_valid_variable_name(name))
    return std::unexpected(ParseError{"The variable name is invalid"});
  return Variable{std::string(name)};
}

}  // namespace query
