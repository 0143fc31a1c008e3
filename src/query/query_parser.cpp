/*
 * Token cursor, errors carrying byte offsets, nesting bounds, terms and entry points of the query
 * parser. parse_query checks the UTF-8, unescapes code points, tokenizes and validates the
 * options. It then runs QueryParser::parse and turns each SyntaxError offset into a located
 * ParseError. Parsing steps return Parsed values and stop at the first fault. Depth is bounded by
 * DepthGuard for recursion and ChainGuard for left-deep chains, and both share the nesting_ and
 * height_ counters.
 */
#include "query/query_parser.hpp"

#include <algorithm>
#include <cctype>

#include <absl/strings/str_cat.h>

#include "query/name_characters.hpp"
#include "rdf/iri.hpp"
#include "rdf/parse_location.hpp"
#include "rdf/try.hpp"
#include "rdf/utf8.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

// Case is folded one byte at a time, and strings of different lengths never match.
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
      // A prefixed name is rebuilt with its colon, for example 'ex:p'.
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
  // The name must be non-empty, valid UTF-8, start with PN_CHARS_U or a digit, and contain only
  // varname characters. For example, "1x" passes and "" fails.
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
  // The result is ignored because parse_query has already rejected an invalid base.
  if (options.base_iri) (void)iris_.set_base(*options.base_iri);  // checked by parse_query
  // PREFIX declarations in the query text overwrite option prefixes of the same name.
  for (const auto& [prefix, iri] : options.prefixes) prefixes_[prefix] = iri;
  bound_variables_.insert(options.bound_variables.begin(), options.bound_variables.end());
}

const Token& QueryParser::peek(std::size_t ahead) const {
  // Looking past the end yields the last token, which assumes at least one token exists.
  return tokens_[std::min(index_ + ahead, tokens_.size() - 1)];
}

const Token& QueryParser::advance() {
  const Token& token = tokens_[index_];
  // The cursor never moves past the last token.
  if (index_ + 1 < tokens_.size()) ++index_;
  return token;
}

bool QueryParser::is_keyword(std::string_view keyword, std::size_t ahead) const {
  const Token& token = peek(ahead);
  // Keywords are Name tokens, so "select" matches "SELECT".
  return token.kind == TokenKind::Name && equals_ignoring_case(token.text, keyword);
}

bool QueryParser::accept_keyword(std::string_view keyword) {
  if (!is_keyword(keyword)) return false;
  advance();
  return true;
}

Parsed<void> QueryParser::expect_keyword(std::string_view keyword) {
  if (!accept_keyword(keyword)) return fail_expected(absl::StrCat("'", std::string(keyword), "'"));
  return {};
}

bool QueryParser::accept(std::string_view punctuation) {
  if (!peek().is(punctuation)) return false;
  advance();
  return true;
}

Parsed<void> QueryParser::expect(std::string_view punctuation) {
  if (!accept(punctuation)) return fail_expected(absl::StrCat("'", std::string(punctuation), "'"));
  return {};
}

std::unexpected<SyntaxError> QueryParser::fail(std::string message) const {
  return fail_at(peek().offset, std::move(message));
}

std::unexpected<SyntaxError> QueryParser::fail_at(std::size_t offset, std::string message) const {
  return std::unexpected(SyntaxError{std::move(message), offset});
}

std::unexpected<SyntaxError> QueryParser::fail_expected(std::string_view what) const {
  // For example: expected an IRI but found 'ex:p'.
  return fail(absl::StrCat("expected ", std::string(what), " but found ", describe(peek())));
}

Parsed<void> QueryParser::check_stack() const {
  if (stack_.exhausted()) [[unlikely]] {
    return fail("the query nests too deeply for the thread's stack");
  }
  return {};
}

Parsed<DepthGuard> QueryParser::descend() {
  // The stack is checked first, then nesting depth, then tree height. The first bound that is
  // exceeded is the one reported.
  VB_TRY(check_stack());
  if (nesting_ >= kMaxNestingDepth) {
    return fail(absl::StrCat("the query nests deeper than ", kMaxNestingDepth, " levels"));
  }
  if (height_ >= kMaxTreeHeight) {
    return fail(absl::StrCat("the query's algebra is deeper than ", kMaxTreeHeight, " levels"));
  }
  return DepthGuard(*this);
}

DepthGuard::DepthGuard(QueryParser& parser) : parser_(&parser) {
  ++parser_->nesting_;
  ++parser_->height_;
}

DepthGuard::~DepthGuard() {
  // A guard left empty by its move constructor must not decrement the counters twice.
  if (parser_ == nullptr) return;  // moved from
  --parser_->nesting_;
  --parser_->height_;
}

ChainGuard::~ChainGuard() {
  // All of the chain's links are released together when the chain ends.
  parser_.height_ -= links_;
}

Parsed<void> ChainGuard::add() {
  // The link is counted before the check, so a failing link is still undone by the destructor.
  // Height may reach kMaxTreeHeight but never exceed it.
  ++parser_.height_;
  ++links_;
  if (parser_.height_ > kMaxTreeHeight) {
    return parser_.fail(
        absl::StrCat("the query's algebra is deeper than ", kMaxTreeHeight, " levels"));
  }
  return {};
}

// ---- terms ----

Parsed<std::string> QueryParser::resolve(std::string_view reference) const {
  std::string scratch;
  const auto resolved = iris_.resolve(reference, scratch);
  if (!resolved) return fail(resolved.error());
  // The result is copied into a string the caller owns.
  return std::string(*resolved);
}

bool QueryParser::at_iri() const {
  return peek().kind == TokenKind::Iri || peek().kind == TokenKind::PrefixedName;
}

Parsed<std::string> QueryParser::parse_iri() {
  const Token& token = peek();
  if (token.kind == TokenKind::Iri) {
    Parsed<std::string> iri = resolve(token.text);
    // The cursor advances only on success, so a resolution error points at the IRI token.
    if (iri) advance();
    return iri;
  }
  if (token.kind != TokenKind::PrefixedName) return fail_expected("an IRI");
  const auto found = prefixes_.find(token.text);
  if (found == prefixes_.end()) return fail(absl::StrCat("undefined prefix '", token.text, ":'"));
  std::string iri = found->second + token.local;
  advance();
  return iri;
}

Parsed<Variable> QueryParser::parse_variable() {
  if (peek().kind != TokenKind::Variable) return fail_expected("a variable");
  return take_variable();
}

Variable QueryParser::take_variable() {
  return Variable{advance().text};
}

bool QueryParser::at_literal() const {
  const Token& token = peek();
  return token.kind == TokenKind::String || token.is_number() || is_keyword("true") ||
         is_keyword("false");
}

Parsed<rdf::Term> QueryParser::parse_literal() {
  const Token& token = peek();
  switch (token.kind) {
    case TokenKind::Integer:
      // Numeric literals keep their lexical text and get the XSD type that matches the token kind.
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdInteger));
    case TokenKind::Decimal:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdDecimal));
    case TokenKind::Double:
      return rdf::Term::typed(advance().text, std::string(rdf::vocab::kXsdDouble));
    case TokenKind::String:
      break;
    default:
      if (is_keyword("true") || is_keyword("false")) {
        // Matching is case-insensitive, but the value stored is lowercase, so TRUE becomes
        // "true"^^xsd:boolean.
        std::string value = is_keyword("true") ? "true" : "false";
        advance();
        return rdf::Term::typed(std::move(value), std::string(rdf::vocab::kXsdBoolean));
      }
      return fail_expected("a literal");
  }
  std::string lexical = advance().text;
  // A string is followed by either a language tag, ^^ and a datatype IRI, or nothing, which makes
  // a plain literal.
  if (peek().kind == TokenKind::LangTag)
    return rdf::Term::tagged(std::move(lexical), advance().text);
  if (accept("^^")) {
    std::string datatype = VB_TRY(parse_iri());
    return rdf::Term::typed(std::move(lexical), std::move(datatype));
  }
  return rdf::Term::literal(std::move(lexical));
}

Parsed<rdf::Term> QueryParser::parse_data_value() {
  if (at_iri()) return rdf::Term::iri(VB_TRY(parse_iri()));
  if (at_literal()) return parse_literal();
  return fail_expected("an IRI, a literal or UNDEF");
}

rdf::Term QueryParser::fresh_blank_node() {
  // Each call gets a new number: .b0, .b1 and so on.
  return rdf::Term::blank(absl::StrCat(".b", blank_nodes_++));
}

Variable QueryParser::fresh_variable(std::string_view role) {
  // One counter serves every role, so names never repeat across roles. The leading '.' fails
  // is_valid_variable_name, so make_variable never accepts a name that clashes with these.
  return Variable{absl::StrCat(".", std::string(role), generated_variables_++)};
}

// ---- the query ----

Parsed<Query> QueryParser::parse() {
  VB_TRY(parse_prologue());
  Query query = VB_TRY(parse_query_form());
  // The base is read after the whole query, so it is the last BASE in effect.
  if (iris_.has_base()) query.base_iri = iris_.base();
  // Trailing tokens after a complete query are an error.
  if (peek().kind != TokenKind::End) return fail_expected("the end of the query");
  return query;
}

// ---- public entry points ----

std::expected<Query, ParseError> parse_query(std::string_view text, const ParseOptions& options) {
  if (const auto bad = rdf::find_invalid_utf8(text)) {
    return std::unexpected(located(text, {"invalid UTF-8", *bad}));
  }
  auto unescaped = unescape_code_points(text);
  // From here on, offsets refer to the unescaped text, so errors are located in it.
  if (!unescaped) return std::unexpected(located(text, unescaped.error()));
  auto tokens = tokenize(*unescaped);
  if (!tokens) return std::unexpected(located(*unescaped, tokens.error()));
  // The options are validated before parsing. These errors carry no location, because they concern
  // no position in the text.
  if (options.base_iri) {
    if (auto base = rdf::parse_iri(*options.base_iri); !base) {
      return std::unexpected(ParseError{"Invalid base IRI: " + base.error()});
    }
  }
  for (const auto& name : options.bound_variables) {
    if (auto variable = make_variable(name); !variable) return std::unexpected(variable.error());
  }
  auto query = QueryParser(std::move(*tokens), options).parse();
  if (!query) return std::unexpected(located(*unescaped, query.error()));
  return std::move(*query);
}

std::expected<Variable, ParseError> make_variable(std::string_view name) {
  // An empty name, invalid UTF-8 or a bad first character all give the same message.
  if (!is_valid_variable_name(name))
    return std::unexpected(ParseError{"The variable name is invalid"});
  return Variable{std::string(name)};
}

}  // namespace query
