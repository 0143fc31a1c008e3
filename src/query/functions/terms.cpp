/*
 * Implements the term functions. These build terms (IRI, STRDT, STRLANG), take terms apart (STR,
 * LANG, DATATYPE), and test terms (sameTerm, langMatches, isIRI, isBlank, isLiteral, isNumeric).
 * call_term_function chooses by operator and argument count and returns std::nullopt as its error
 * result. test_term answers the operators that is_term_test lists, returning std::nullopt for a
 * wrong argument count or unusable arguments. term_part is shared in the query namespace and is
 * used by accessor for STR, LANG and DATATYPE.
 */
#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"
#include "rdf/iri_resolver.hpp"
#include "rdf/language_tag.hpp"

namespace query::functions {

namespace {

// "en" and "en-US" pass. "en-" and "" fail because the last subtag is empty, "1a" fails because
// digits are allowed only after the first hyphen, and a subtag of nine characters fails.
bool is_language_tag(std::string_view tag) {
  // Subtags of one to eight letters or digits joined by hyphens; the first only letters.
  std::size_t subtag_length = 0;
  bool first_subtag = true;
  for (char c : tag) {
    if (c == '-') {
      if (subtag_length == 0) return false;
      subtag_length = 0;
      first_subtag = false;
      continue;
    }
    // Short-circuiting means the length is counted only for characters that are allowed.
    if (!(is_ascii_letter(c) || (!first_subtag && is_ascii_digit(c))) || ++subtag_length > 8) {
      return false;
    }
  }
  return subtag_length > 0;
}

Result make_iri(rdf::TermView arg, const FunctionContext& context) {
  // An IRI passes through unchanged; only a plain string is resolved.
  if (arg.is_iri()) return rdf::Term(arg);
  const auto text = plain_string(arg);
  if (!text) return std::nullopt;
  rdf::IriResolver resolver;
  // A base IRI that the resolver rejects makes every IRI() call an error, even when the argument
  // is already absolute.
  if (context.base_iri && !resolver.set_base(*context.base_iri)) return std::nullopt;
  std::string scratch;
  const auto resolved = resolver.resolve(*text, scratch);
  if (!resolved) return std::nullopt;
  // The resolved text is copied into an owned string while scratch is still in scope.
  return rdf::Term::iri(std::string(*resolved));
}

Result typed_literal(rdf::TermView lexical, rdf::TermView datatype) {
  const auto text = plain_string(lexical);
  // rdf:langString is refused because STRDT cannot attach a tag. xsd:string gives the simple
  // literal, matching the equality rule in same_term.
  if (!text || !datatype.is_iri() || datatype.value == rdf::kRdfLangString) return std::nullopt;
  if (datatype.value == rdf::kXsdString) return rdf::Term::literal(std::string(*text));
  return rdf::Term::typed(std::string(*text), std::string(datatype.value));
}

Result tagged_literal(rdf::TermView lexical, rdf::TermView language) {
  const auto text = plain_string(lexical);
  const auto tag = plain_string(language);
  if (!text || !tag || !is_language_tag(*tag)) return std::nullopt;
  return rdf::Term::tagged(std::string(*text), std::string(*tag));
}

// A literal typed xsd:string is the same term as the simple literal with its text.
bool same_term(rdf::TermView a, rdf::TermView b) {
  // Kind, value and language must all match. Datatypes may differ only when both terms are plain
  // strings.
  if (a.kind != b.kind || a.value != b.value || a.language != b.language) return false;
  return a.datatype == b.datatype || (is_plain_string(a) && is_plain_string(b));
}

Result accessor(Operator op, rdf::TermView arg, const FunctionContext& context) {
  if (op == Operator::Iri) return make_iri(arg, context);
  const auto part = term_part(op, arg);
  if (!part) return std::nullopt;
  return rdf::Term(*part);
}

Result pair_function(Operator op, rdf::TermView a, rdf::TermView b) {
  switch (op) {
    case Operator::StrDt:
      return typed_literal(a, b);
    default:
      return tagged_literal(a, b);
  }
}

}  // namespace

bool is_term_test(Operator op) {
  switch (op) {
    case Operator::SameTerm:
    case Operator::LangMatches:
    case Operator::IsIri:
    case Operator::IsBlank:
    case Operator::IsLiteral:
    case Operator::IsNumeric:
      return true;
    default:
      return false;
  }
}

std::optional<bool> test_term(Operator op, Arguments args) {
  switch (op) {
    case Operator::SameTerm:
      // sameTerm and langMatches take exactly two arguments; the remaining tests take one.
      if (args.size() != 2) return std::nullopt;
      return same_term(args[0], args[1]);
    case Operator::LangMatches: {
      if (args.size() != 2) return std::nullopt;
      const auto tag = plain_string(args[0]);
      const auto range = plain_string(args[1]);
      // Both the tag and the range must be plain strings, for example a result of LANG() and "en".
      if (!tag || !range) return std::nullopt;
      return rdf::language_range_matches(*tag, *range);
    }
    default:
      break;
  }
  if (args.size() != 1) return std::nullopt;
  switch (op) {
    case Operator::IsIri:
      return args[0].is_iri();
    case Operator::IsBlank:
      return args[0].is_blank();
    case Operator::IsLiteral:
      return args[0].is_literal();
    // The default is IsNumeric, which is true when numeric_value accepts the term.
    default:
      return numeric_value(args[0]).has_value();
  }
}

Result call_term_function(Operator op, Arguments args, FunctionContext& context) {
  switch (op) {
    case Operator::StrDt:
    case Operator::StrLang:
      return args.size() == 2 ? pair_function(op, args[0], args[1]) : std::nullopt;
    default:
      // Str, Lang, Datatype and Iri take exactly one argument.
      return args.size() == 1 ? accessor(op, args[0], context) : std::nullopt;
  }
}

}  // namespace query::functions

namespace query {

bool is_term_part(Operator op) {
  return op == Operator::Str || op == Operator::Lang || op == Operator::Datatype;
}

std::optional<rdf::TermView> term_part(Operator op, rdf::TermView term) {
  switch (op) {
    case Operator::Str:
      // STR of an IRI or a literal is its value as a simple literal; STR of a blank node is an
      // error.
      if (term.is_blank()) return std::nullopt;
      return rdf::TermView::literal(term.value);
    case Operator::Lang:
      if (!term.is_literal()) return std::nullopt;
      // An untagged literal has an empty language, so LANG gives "".
      return rdf::TermView::literal(term.language);
    default:
      // The default covers Datatype; for anything that is not a literal it is an error.
      if (!term.is_literal()) return std::nullopt;
      return rdf::TermView::iri(term.effective_datatype());
  }
}

}  // namespace query
