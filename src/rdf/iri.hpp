#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace rdf {

// The components of an IRI reference (RFC 3986 section 3 / RFC 3987), as views into the text.
struct IriParts {
  std::string_view scheme;  // without ':'; empty for a relative reference
  bool has_authority = false;
  std::string_view authority;  // without "//"
  std::string_view path;
  bool has_query = false;
  std::string_view query;  // without '?'
  bool has_fragment = false;
  std::string_view fragment;  // without '#'

  bool is_absolute() const { return !scheme.empty(); }
};

// Parses an IRI reference by RFC 3987's IRI-reference production. The error message says what
// is wrong and where (positions count code points from 1).
std::expected<IriParts, std::string> parse_iri_reference(std::string_view text);

// Parses an absolute IRI (RFC 3987 IRI production: a scheme is required, a fragment allowed).
std::expected<IriParts, std::string> parse_iri(std::string_view text);

// RFC 3986 section 5.2.4: the path `input` without its dot segments, appended to `out`. The
// text of `out` from `floor` on counts as output already written, which a ".." segment of the
// input may remove; the text before `floor` is never touched.
void remove_dot_segments(std::string_view input, std::string& out, std::size_t floor);

// Resolves a reference against an absolute base IRI by RFC 3986 section 5.2 (strict parser,
// remove_dot_segments, merge). The reference must already be a valid IRI reference.
std::string resolve_iri(std::string_view base, std::string_view reference);

// The same over parts already parsed, appending the result to out; readers keep their base
// parsed so that resolving costs no re-parse of it.
void resolve_iri(const IriParts& base, const IriParts& reference, std::string& out);

}  // namespace rdf
