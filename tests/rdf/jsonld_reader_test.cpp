/*
 * Checks the JSON-LD reader through the read_support helpers. read_lines turns a document into
 * statement lines plus the prefixes it reports, and read_error and expect_errors compare the exact
 * message of a refused document. The cases cover blank-node relabelling, base resolution, named
 * graphs, the canonical form of literals, statements dropped as not RDF, refused remote contexts
 * next to a loader given by the caller, and scoped and derived contexts. The rest are the bounds
 * on term chains, on what term definitions spell out, and on nesting. Where emission order is not
 * the point, the line lists are sorted before they are compared.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "rdf/jsonld_reader.hpp"
#include "read_support.hpp"

namespace rdf {
namespace {

using testing::BadInput;
using testing::read_error;
using testing::read_lines;

using Lines = std::vector<std::string>;

// Only base differs from the defaults, so the other options keep their default values;
// RefusesNamedGraphsUnlessKept shows that the defaults keep named graphs.
ReaderOptions with_base(std::string_view base) {
  ReaderOptions options;
  options.base = base;
  return options;
}

// The document already uses _:b0 and _:b2, so the unnamed object of p gets the first label not
// taken, _:b1; the two document labels come out unchanged.
TEST(JsonLdReader, KeepsDocumentLabelsAndGivesOthersUnusedOnes) {
  auto read = read_lines(R"({"@context": {"@vocab": "http://e.org/"},
      "@id": "_:b0", "p": {"q": {"@id": "_:b2"}}})",
                         Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (Lines{"_:b0 <http://e.org/p> _:b1 .", "_:b1 <http://e.org/q> _:b2 ."}));
}

// "_:" and "_:a b" cannot be written as N-Triples labels, so each is relabelled. Both uses of "_:a
// b" get the same new label, _:b2, and "_:" gets _:b1. The valid _:b0 keeps its label, and no new
// label takes it.
TEST(JsonLdReader, RelabelsIdentifiersThatNTriplesCannotWrite) {
  auto read = read_lines(R"({"@id": "_:", "http://e.org/p": [{"@id": "_:a b"}, {"@id": "_:a b"}],
      "http://e.org/q": {"@id": "_:b0"}})",
                         Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (Lines{"_:b1 <http://e.org/p> _:b2 .", "_:b1 <http://e.org/q> _:b0 ."}));
}

// Only ex (its IRI ends in "/") and p (marked "@prefix": true) are reported. name maps to a full
// IRI that ends in neither "/" nor "#", and b maps to a blank-node prefix, so neither is reported
// even though ex is used.
TEST(JsonLdReader, ReportsThePrefixesOfTopLevelContexts) {
  auto read = read_lines(R"({"@context": {
      "ex": "http://example.org/", "name": "http://xmlns.com/foaf/0.1/name",
      "p": {"@id": "http://p.org/x", "@prefix": true}, "b": "_:"},
      "@id": "ex:a", "name": "A"})",
                         Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->prefixes, (Prefixes{{"ex", "http://example.org/"}, {"p", "http://p.org/x"}}));
  EXPECT_EQ(read->lines,
            (Lines{R"(<http://example.org/a> <http://xmlns.com/foaf/0.1/name> "A" .)"}));
}

TEST(JsonLdReader, ResolvesAgainstTheGivenBaseUnlessTheContextSetsOne) {
  const char* text = R"([{"@id": "a", "http://e.org/p": {"@id": "#f"}},
      {"@context": {"@base": "http://other.org/dir/"}, "@id": "../b", "http://e.org/p": "v"}])";
  auto read = read_lines(text, Syntax::JsonLd, with_base("http://base.org/doc"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (Lines{"<http://base.org/a> <http://e.org/p> <http://base.org/doc#f> .",
                                R"(<http://other.org/b> <http://e.org/p> "v" .)"}));
  // Without a base the relative subject is no IRI and its statement is dropped.
  auto unbased = read_lines(text, Syntax::JsonLd);
  // The read succeeds without a base even though one statement is lost: a subject that cannot be
  // resolved drops that statement and does not fail the read.
  ASSERT_TRUE(unbased) << unbased.error();
  EXPECT_EQ(unbased->lines, (Lines{R"(<http://other.org/b> <http://e.org/p> "v" .)"}));
}

TEST(JsonLdReader, RefusesNamedGraphsUnlessKept) {
  const char* text = R"({"@id": "http://g.org/", "@graph": {"@id": "http://a.org/",
      "http://e.org/p": "v"}})";
  ReaderOptions refuse;
  refuse.keep_named_graphs = false;
  // With keep_named_graphs false, the @graph is refused as a whole, and no default-graph output
  // comes instead.
  EXPECT_EQ(read_error(text, Syntax::JsonLd, refuse), "Named graphs are not allowed");
  auto kept = read_lines(text, Syntax::JsonLd);
  ASSERT_TRUE(kept) << kept.error();
  // With the defaults, the nested node's statement carries the outer @id as its fourth term, the
  // graph name.
  EXPECT_EQ(kept->lines, (Lines{R"(<http://a.org/> <http://e.org/p> "v" <http://g.org/> .)"}));
}

// Worked forms from the expected lines. 5 becomes integer "5". 1.5 becomes double "1.5E0" and 1e21
// becomes "1.0E21". -0.0 has no fraction, so it becomes integer "0". A value of 3 typed xsd:double
// becomes "3.0E0". The @json value is written with its keys sorted (a before b), 1.0 as 1, 1e-7
// kept in exponent form, é as a raw character and the newline escaped.
TEST(JsonLdReader, WritesNumbersBooleansAndJsonLiteralsInCanonicalForm) {
  auto read = read_lines(R"({"@id": "http://a.org/", "http://e.org/p": [5, 1.5, 1e21, -0.0, true,
      {"@value": 3, "@type": "http://www.w3.org/2001/XMLSchema#double"},
      {"@value": {"b": [1.0, 0.000001, 1e-7], "a": "\u00e9\n"}, "@type": "@json"}]})",
                         Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  // s and xsd are the shared subject-predicate prefix and datatype prefix from which each expected
  // line is built.
  const std::string s = "<http://a.org/> <http://e.org/p> ";
  const std::string xsd = "^^<http://www.w3.org/2001/XMLSchema#";
  EXPECT_EQ(read->lines,
            (Lines{s + "\"5\"" + xsd + "integer> .", s + "\"1.5E0\"" + xsd + "double> .",
                   s + "\"1.0E21\"" + xsd + "double> .", s + "\"0\"" + xsd + "integer> .",
                   s + "\"true\"" + xsd + "boolean> .", s + "\"3.0E0\"" + xsd + "double> .",
                   s + R"("{\"a\":\"é\\n\",\"b\":[1,0.000001,1e-7]}")" +
                       "^^<http://www.w3.org/1999/02/22-rdf-syntax-ns#JSON> ."}));
}

// "@vocab": "_:" makes p expand to a blank node, which cannot be a predicate, and "not a tag" is
// not a valid language tag. Both statements are dropped, and the read still succeeds with no lines
// at all.
TEST(JsonLdReader, DropsStatementsThatAreNotRdf) {
  auto read = read_lines(R"({"@context": {"@vocab": "_:"}, "@id": "http://a.org/",
      "p": "blank predicate", "http://e.org/p": {"@value": "x", "@language": "not a tag"}})",
                         Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->lines.empty());
}

// Shapes that stopped the reader with an internal error: a number under a type map becomes a
// value object with types, which makes no RDF term and is dropped; a type that expands to null
// beside another entry of types is left out; a reverse property without values adds nothing.
TEST(JsonLdReader, ReadsShapesThatMakeNoTerm) {
  const std::string type = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>";
  struct Case {
    const char* text;
    Lines lines;
  };
  const Case cases[] = {
      {R"({"@context": {"@vocab": "http://e/", "tm": {"@container": "@type"}},
          "@id": "http://e/s", "tm": {"T": [5, "http://e/n"]}})",
       {"<http://e/n> " + type + " <http://e/T> .", "<http://e/s> <http://e/tm> <http://e/n> ."}},
      {R"({"@context": {"type": "@type"},
          "@id": "http://e/s", "type": "@ignoreMe", "@type": "http://e/T"})",
       {"<http://e/s> " + type + " <http://e/T> ."}},
      {R"({"@id": "http://e/s", "@reverse": {"http://e/p": []}, "http://e/q": "v"})",
       {R"(<http://e/s> <http://e/q> "v" .)"}},
      {R"({"@context": {"r": {"@reverse": "http://e/p"}}, "@id": "http://e/s", "r": [],
          "http://e/q": "v"})",
       {R"(<http://e/s> <http://e/q> "v" .)"}},
  };
  // Each case runs on its own, and its text goes into the failure message so a mismatch names its
  // input.
  for (const auto& [text, lines] : cases) {
    auto read = read_lines(text, Syntax::JsonLd);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(read->lines, lines) << text;
  }
}

TEST(JsonLdReader, LoadsNoRemoteDocument) {
  // Every way of naming a remote context is refused with the IRI in the message: a context string,
  // a file IRI, @import, and a term's scoped context. The scoped one is wrapped in the "invalid
  // scoped context" error.
  const BadInput cases[] = {
      {R"({"@context": "http://example.org/context.jsonld", "@id": "http://a/"})",
       "loading remote context failed: http://example.org/context.jsonld"},
      {R"({"@context": "file:///etc/passwd"})",
       "loading remote context failed: file:///etc/passwd"},
      {R"({"@context": {"@import": "https://example.org/c"}})",
       "loading remote context failed: https://example.org/c"},
      {R"({"@context": {"t": {"@id": "http://e/t", "@context": "http://example.org/scoped"}}})",
       "invalid scoped context: loading remote context failed: http://example.org/scoped"},
  };
  testing::expect_errors(cases, Syntax::JsonLd);
  // A loader given by the caller serves contexts; the plain reader has none.
  testing::LineSink sink;
  // read_jsonld writes its statements to the sink and takes the loader as its last argument. The
  // loader returns the context document for the one IRI it knows and nullopt for any other.
  auto read = read_jsonld(R"({"@context": "http://c/", "@id": "http://a/", "p": "v"})", {}, sink,
                          [](std::string_view iri) -> std::optional<std::string> {
                            if (iri != "http://c/") return std::nullopt;
                            return R"({"@context": {"p": "http://e.org/p"}})";
                          });
  // read_jsonld's error is a struct with a message field, unlike the plain string that read_lines
  // gives.
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(sink.lines, (Lines{R"(<http://a/> <http://e.org/p> "v" .)"}));
}

TEST(JsonLdReader, RefusesBadInputWithTheJsonLdErrorCode) {
  // The messages use the JSON-LD error code names. For example, "a" maps to "b:c" and "b" maps to
  // "a:c", so each term needs the other: a cycle. 1e400 does not fit a double, so the JSON parser
  // refuses it before any expansion takes place.
  const BadInput cases[] = {
      {"{\n  \"@id\": \"http://a/\",\n  \"p\": [1, }",
       "Parser error at line 3 column 12: unexpected '}'; expected a value"},
      // Columns count code points, here after two-, three- and four-byte characters.
      {"{\"@id\": \"http://a/\",\n \"http://e/p\": [\"\u00e9\u20ac\U0001F600\", }",
       "Parser error at line 2 column 24: unexpected '}'; expected a value"},
      {R"({"@id": 5})", "invalid @id value: 5"},
      {R"({"@context": {"@vocab": 5}})", "invalid vocab mapping: 5"},
      {R"({"@context": {"a": "b:c", "b": "a:c"}, "a": 1})", "cyclic IRI mapping: a"},
      {R"({"@context": {"@type": "x"}})", "keyword redefinition: @type"},
      {R"({"@context": {"t": {"@id": "http://e/t", "@protected": true}}, "http://e/x": {"@context": {"t": "http://e/u"}}})",
       "protected term redefinition: t"},
      {R"({"@id": "http://a/", "http://e/p": {"@value": 1, "@language": "en"}})",
       "invalid language-tagged value: 1"},
      {R"({"http://e/p": {"@value": "x", "@type": "not an iri"}})",
       "invalid typed value: \"not an iri\""},
      {R"({"@id": "http://a/", "@type": 1})", "invalid type value: 1"},
      {R"({"@id": "http://a/", "http://e/p": 1e400})",
       "Parser error at line 1 column 36: number out of range: 1e400"},
  };
  testing::expect_errors(cases, Syntax::JsonLd);
}

// A scoped context is processed once per use pattern and reused; each result must stay tied to
// the active context it was applied to and to how it applies (a type's context does not reach
// nested nodes, a property's does).
TEST(JsonLdReader, ScopedContextsApplyPerActiveContextAndPerKindOfScope) {
  // Sorting removes the dependence on emission order. A failed read comes back as a one-line list
  // holding the error, so the EXPECT_EQ output shows why it failed.
  auto sorted_lines = [](std::string_view text) -> Lines {
    auto read = read_lines(text, Syntax::JsonLd);
    if (!read) return {read.error()};
    std::ranges::sort(read->lines);
    return read->lines;
  };
  EXPECT_EQ(sorted_lines(R"({
      "@context": {"@vocab": "http://v/", "T": {"@id": "http://e/T", "@context": {"p": "http://t/p"}}},
      "@id": "http://e/a", "@type": "T",
      "p": {"@id": "http://e/b", "p": "inner"},
      "T": {"@id": "http://e/c", "p": "viaProperty", "q": {"@id": "http://e/d", "p": "deeper"}}})"),
            (Lines{
                R"(<http://e/a> <http://e/T> <http://e/c> .)",
                R"(<http://e/a> <http://t/p> <http://e/b> .)",
                R"(<http://e/a> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://e/T> .)",
                R"(<http://e/b> <http://v/p> "inner" .)",
                R"(<http://e/c> <http://t/p> "viaProperty" .)",
                R"(<http://e/c> <http://v/q> <http://e/d> .)",
                R"(<http://e/d> <http://t/p> "deeper" .)",
            }));
  // The same scoped context of s is applied under two active contexts, one with vocab v1 and one
  // with v2. o1's y must expand under v1 and o2's y under v2, so a reused result must not carry v1
  // into the inner node.
  EXPECT_EQ(sorted_lines(R"({
      "@context": {"@vocab": "http://v1/", "s": {"@id": "http://e/s", "@context": {"x": "http://x/"}}},
      "@id": "http://e/1", "s": {"@id": "http://e/o1", "y": "1"},
      "http://e/in": {"@context": {"@vocab": "http://v2/"},
                      "@id": "http://e/2", "s": {"@id": "http://e/o2", "y": "2"}}})"),
            (Lines{
                R"(<http://e/1> <http://e/in> <http://e/2> .)",
                R"(<http://e/1> <http://e/s> <http://e/o1> .)",
                R"(<http://e/2> <http://e/s> <http://e/o2> .)",
                R"(<http://e/o1> <http://v1/y> "1" .)",
                R"(<http://e/o2> <http://v2/y> "2" .)",
            }));
}

// A context made from another shares its terms: what it removes or redefines, and whether its
// terms are protected, must be its own and leave the other as it was.
TEST(JsonLdReader, ContextsMadeFromOthersChangeOnlyThemselves) {
  auto read = read_lines(R"({"@context": {"@vocab": "http://v/", "a": "http://e/a"},
      "@id": "http://e/s", "a": "outer",
      "http://e/in": {"@context": {"a": {"@id": "@ignoreMe"}}, "@id": "http://e/o", "a": "inner"},
      "http://e/next": {"@id": "http://e/n", "a": "sibling"}})",
                         Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  std::ranges::sort(read->lines);
  EXPECT_EQ(read->lines, (Lines{R"(<http://e/n> <http://e/a> "sibling" .)",
                                R"(<http://e/o> <http://v/a> "inner" .)",
                                R"(<http://e/s> <http://e/a> "outer" .)",
                                R"(<http://e/s> <http://e/in> <http://e/o> .)",
                                R"(<http://e/s> <http://e/next> <http://e/n> .)"}));
  // A protected term forbids clearing the context, until a property's context redefines it.
  const char* protected_b = R"("b": {"@id": "http://e/b", "@protected": true})";
  // The null context inside b's value clears a context that holds the protected b, so the read is
  // refused.
  EXPECT_EQ(
      read_error(std::string(R"({"@context": {)") + protected_b +
                     R"(}, "@id": "http://e/s", "b": {"@context": null, "@id": "http://e/o"}})",
                 Syntax::JsonLd),
      "invalid context nullification");
  // p's scoped context redefines b, and that lets the later null context inside p's value clear
  // it. Only the inner q statement and the link from s survive.
  auto overridden =
      read_lines(std::string(R"({"@context": {)") + protected_b +
                     R"(, "p": {"@id": "http://e/p", "@context": {"b": "http://e/c"}}},
      "@id": "http://e/s", "p": {"@context": null, "@id": "http://e/o", "http://e/q": "v"}})",
                 Syntax::JsonLd);
  ASSERT_TRUE(overridden) << overridden.error();
  std::ranges::sort(overridden->lines);
  EXPECT_EQ(overridden->lines, (Lines{R"(<http://e/o> <http://e/q> "v" .)",
                                      R"(<http://e/s> <http://e/p> <http://e/o> .)"}));
}

// A term defined through another that is defined later needs that one first, however long the
// chain; a cycle is refused wherever it closes. (Names sort in chain order: "t00000" needs
// "t00001".)
TEST(JsonLdReader, DefinesTermChainsOfAnyLengthAndRefusesCycles) {
  // Pads to five digits so that names sort in chain order; for example, 7 becomes "t00007".
  auto name = [](int i) {
    std::string digits = std::to_string(i);
    return "t" + std::string(5 - digits.size(), '0') + digits;
  };
  // Term i maps to "name(i+1):" and the last term maps to last. With 3 terms, t00000 needs t00001,
  // t00001 needs t00002, and t00002 maps to last.
  auto chain = [&](int terms, std::string_view last) {
    std::string text = R"({"@context": {)";
    for (int i = 0; i + 1 < terms; ++i) text += "\"" + name(i) + "\": \"" + name(i + 1) + ":\", ";
    text += "\"" + name(terms - 1) + "\": \"" + std::string(last) + "\"}, ";
    return text + R"("@id": "http://e/s", "t00000:x": "v"})";
  };
  auto read = read_lines(chain(20000, "http://e/"), Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (Lines{R"(<http://e/s> <http://e/x> "v" .)"}));
  // Pointing the last term back at t00000 closes a cycle 20000 links long. The reader may report
  // the cycle or stop at its nesting bound first, so either message passes.
  const std::string cycle = read_error(chain(20000, name(0) + ":"), Syntax::JsonLd);
  EXPECT_TRUE(cycle == "cyclic IRI mapping: t00000" || cycle.starts_with("nesting too deep: "))
      << cycle;
}

// A term's IRI may build on another's, but all that the term definitions spell out stays within
// 20 times the document (plus 1 MiB): a chain of prefixes (t_i is "t_{i-1}:x/") cannot make a
// small document spell out the square of its length.
TEST(JsonLdReader, BoundsWhatTermDefinitionsSpellOut) {
  auto chain = [](int terms, bool scoped) {
    std::string context = R"("t0": "http://e/")";
    for (int i = 1; i < terms; ++i) {
      context += ", \"t" + std::to_string(i) + "\": \"t" + std::to_string(i - 1) + ":x/\"";
    }
    const std::string last = "t" + std::to_string(terms - 1);
    // The scoped form puts the same definitions in p's context, so they are processed when p's
    // value is read rather than at the top level.
    if (scoped) {
      return R"({"@context": {"p": {"@id": "http://e/p", "@context": {)" + context +
             R"(}}}, "@id": "http://e/s", "p": {"@id": "http://e/o", ")" + last + R"(:y": "v"}})";
    }
    return R"({"@context": {)" + context + R"(}, "@id": "http://e/s", ")" + last + R"(:y": "v"})";
  };
  std::string iri = "http://e/";
  for (int i = 1; i < 500; ++i) iri += "x/";
  auto read = read_lines(chain(500, false), Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines, (Lines{"<http://e/s> <" + iri + "y> \"v\" ."}));

  const char* refused =
      "context amplification limit exceeded: term definitions expand to more than 20 times the "
      "document's size (plus 1 MiB)";
  // About the numbers: 500 terms spell out about 500 × 499 ≈ 250 000 characters, within 1 MiB.
  // 2000 terms spell out about 4 million characters, while their roughly 46 KB document allows
  // about 0.9 MB plus 1 MiB. Both the top-level and the scoped chains of 2000 are refused.
  EXPECT_EQ(read_error(chain(2000, false), Syntax::JsonLd), refused);
  EXPECT_EQ(read_error(chain(2000, true), Syntax::JsonLd), refused);
}

TEST(JsonLdReader, BoundsNesting) {
  // The error comes at column 257, the first bracket past a depth of 256, rather than at the end
  // of the 100000 brackets.
  std::string deep(100000, '[');
  EXPECT_EQ(read_error(deep, Syntax::JsonLd),
            "Parser error at line 1 column 257: JSON nested too deeply");
  // The deepest document allowed still expands without exhausting the stack.
  std::string allowed;
  // 256 objects, each nested as the value of the previous one's property, give one statement per
  // level: 256 lines.
  for (int i = 0; i < 256; ++i) allowed += R"({"http://e/p": )";
  allowed += "1" + std::string(256, '}');
  auto read = read_lines(allowed, Syntax::JsonLd);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines.size(), 256u);
}

}  // namespace
}  // namespace rdf
