/*
 * Checks the IRI parser and resolver against fixed inputs. Reference resolution is compared with
 * the expected strings of RFC 3986 section 5.4 and with bases that have edge shapes. Parsing is
 * checked for how it splits components, which IRIs it accepts, and the exact error messages it
 * gives. resolve_iri returns a plain string, while parse_iri and parse_iri_reference return an
 * expected-style result whose error() holds the message, so each check confirms success or failure
 * before reading parts.
 */
#include "rdf/iri.hpp"

#include <gtest/gtest.h>

namespace rdf {
namespace {

// One row of the RFC table: the reference text and the string resolve_iri must give for it against
// the section 5.4 base.
struct Resolution {
  const char* reference;
  const char* expected;
};

// RFC 3986 section 5.4.1 and 5.4.2, against the base of section 5.4.
constexpr Resolution kRfcExamples[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

// Every row resolves against the same base. The reference is streamed into the failure message so
// a failing row is named, and EXPECT rather than ASSERT lets all failing rows show in one run.
TEST(IriResolution, RfcExamples) {
  for (const auto& [reference, expected] : kRfcExamples) {
    EXPECT_EQ(resolve_iri("http://a/b/c/d;p?q", reference), expected) << reference;
  }
}

TEST(IriResolution, BaseWithAuthorityAndEmptyPathMergesUnderRoot) {
  EXPECT_EQ(resolve_iri("http://a", "g"), "http://a/g");
  EXPECT_EQ(resolve_iri("http://a?q#f", ""), "http://a?q");
  EXPECT_EQ(resolve_iri("urn:x", "#f"), "urn:x#f");
  EXPECT_EQ(resolve_iri("file:///a/b", "../../../c"), "file:///c");
}

// Dot segments that leave a path starting with "//" where no authority precedes it: written bare,
// the path would read back as an authority ("http://x:y" with a port that is no number).
TEST(IriResolution, PathLeftStartingWithTwoSlashesStaysAPath) {
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"http://a/b", "http:/.//x:y/c", "http:/.//x:y/c"},
      {"urn:a", "/.//x", "urn:/.//x"},
      {"foo:/.//x/", "g", "foo:/.//x/g"},
      {"foo:a/b", "..//x", "foo:/.//x"},
      {"http://a/b", "/.//x", "http://a//x"},
  };
  // Each result is checked twice, as a string and by parsing it again, because the string alone
  // does not show whether a leading "//" would be read back as an authority.
  for (const auto& [base, reference, expected] : kCases) {
    const std::string resolved = resolve_iri(base, reference);
    EXPECT_EQ(resolved, expected) << base << " " << reference;
    auto reread = parse_iri(resolved);
    if (!reread) {
      ADD_FAILURE() << resolved << ": " << reread.error();
      continue;
    }
    EXPECT_EQ(reread->has_authority, std::string_view(expected).starts_with("http://a"))
        << resolved;
  }
}

// The bracketed IP literal stays inside the authority together with its user and port. In "../x?#"
// the query and fragment are empty but still flagged as present, which is how an empty query
// differs from a missing one.
TEST(IriParsing, SplitsComponents) {
  auto parts = parse_iri("http://user@[::1]:80/p/q?a=b#frag");
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_EQ(parts->scheme, "http");
  EXPECT_EQ(parts->authority, "user@[::1]:80");
  EXPECT_EQ(parts->path, "/p/q");
  EXPECT_EQ(parts->query, "a=b");
  EXPECT_EQ(parts->fragment, "frag");
  auto relative = parse_iri_reference("../x?#");
  ASSERT_TRUE(relative);
  EXPECT_FALSE(relative->is_absolute());
  EXPECT_TRUE(relative->has_query);
  EXPECT_TRUE(relative->has_fragment);
}

TEST(IriParsing, AcceptsValidIris) {
  for (const char* iri : {"scheme:!$%25&'()*+,-./0123456789:/"
                          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~?#",
                          "http://example.org/\xC3\xA9t\xC3\xA9",  // é in the path
                          "http://example.org/?\xEE\x80\x80",  // private use is allowed in queries
                          "http://[2001:db8::7]/", "http://[::ffff:192.0.2.1]/",
                          "http://[v7.abc:d]/", "http://127.0.0.1:8080/", "urn:isbn:0451450523",
                          "http://a/b#c/d?e", "mailto:x@y", "http://", "a:"}) {
    auto parsed = parse_iri(iri);
    EXPECT_TRUE(parsed) << iri << ": " << parsed.error();
  }
}

// An input that parse_iri must refuse, paired with the exact message it must give.
struct BadIri {
  const char* text;
  const char* message;
};

TEST(IriParsing, RejectsInvalidIrisWithLocatedMessages) {
  constexpr BadIri kCases[] = {
      {"no-scheme", "No scheme found in an absolute IRI"},
      {"/rooted", "No scheme found in an absolute IRI"},
      {"http://a/b c", "Invalid IRI character U+0020 at position 11"},
      {"http://a/<b>", "Invalid IRI character '<' at position 10"},
      {"http://a/%4", "Invalid IRI percent encoding at position 10"},
      {"http://a/%zz", "Invalid IRI percent encoding at position 10"},
      {"http://a/#b#c", "Invalid IRI character '#' at position 12"},
      {"http://a:8x/", "Invalid IRI character 'x' in the authority at position 11"},
      {"http://[::1/", "Unterminated IP literal in IRI at position 8"},
      {"http://[1:2]/", "Invalid IP literal in IRI at position 8"},
      {"http://[::1.2.3.4444]/", "Invalid IP literal in IRI at position 8"},
      {"http://[::1.33333333333333333337.0.0]/", "Invalid IP literal in IRI at position 8"},
      {"http://a/\xEE\x80\x80", "Invalid IRI character U+E000 at position 10"},
      {"http://\xC3\xA9\xC3\xA9/\xEF\xBF\xBE", "Invalid IRI character U+FFFE at position 11"},
      {"http://a/\xC3", "Invalid UTF-8 in IRI at position 10"},
      {"http://a/{x}", "Invalid IRI character '{' at position 10"},
  };
  // ASSERT_FALSE ends the test before error() could be called on a result that succeeded.
  for (const auto& [text, message] : kCases) {
    auto parsed = parse_iri(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), message) << text;
  }
}

// A colon in the first segment of a relative reference is refused, because it would read as a
// scheme delimiter. Writing "./" in front moves the colon into a later segment.
TEST(IriParsing, RelativeReferenceMayNotStartWithColonSegment) {
  EXPECT_FALSE(parse_iri_reference("1a:b"));
  EXPECT_TRUE(parse_iri_reference("./1a:b"));
  EXPECT_TRUE(parse_iri_reference(""));
  EXPECT_TRUE(parse_iri_reference("#"));
}

}  // namespace
}  // namespace rdf
