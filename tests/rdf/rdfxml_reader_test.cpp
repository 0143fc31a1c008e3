/*
 * Reads RDF/XML through read_lines and read_error and checks what results: the N-Quads lines, the
 * reported prefixes, or the exact parser message. Most documents are bodies that document() wraps
 * in an rdf:RDF element declaring the rdf and ex namespaces. with_base supplies the base IRI that
 * relative references resolve against. The tests cover namespace reporting, blank node labels,
 * base resolution, statement order, canonical XML literals, and refusal of malformed input,
 * grammar faults, nested entity expansion, duplicate ids and deep nesting.
 */
#include <string>

#include <gtest/gtest.h>

#include "read_support.hpp"

namespace rdf {
namespace {

using testing::BadInput;
using testing::read_error;
using testing::read_lines;

constexpr std::string_view kHead =
    R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:ex="http://example.org/">)";

// The closing tag is appended here, so bodies must not close rdf:RDF themselves; a body without
// line breaks keeps the whole document on one text line.
std::string document(std::string_view body) {
  return std::string(kHead) + std::string(body) + "</rdf:RDF>";
}

// Differs from default options only in the base IRI.
ReaderOptions with_base(std::string_view base) {
  ReaderOptions options;
  options.base = base;
  return options;
}

// ex is declared on the root and again on the Description, and only its inner namespace v2# is
// expected; the default namespace from xmlns is reported under the empty prefix.
TEST(RdfXmlReader, ReportsNamespaceDeclarationsAsPrefixes) {
  auto read = read_lines(
      R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://d.org/"
                  xmlns:ex="http://example.org/">
           <rdf:Description rdf:about="http://a.org/" xmlns:ex="http://example.org/v2#"/>
         </rdf:RDF>)",
      Syntax::RdfXml);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->prefixes, (Prefixes{{"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                                      {"", "http://d.org/"},
                                      {"ex", "http://example.org/v2#"}}));
}

// nodeID values keep their labels as written, while the two Description elements without an
// identifier get fresh labels _:1 and _:2; the inner one has no properties, so it appears only as
// an object.
TEST(RdfXmlReader, KeepsNodeIdLabelsAndGivesAnonymousNodesFreshOnes) {
  auto read = read_lines(document(R"(
      <rdf:Description rdf:nodeID="n1"><ex:p rdf:nodeID="n2"/></rdf:Description>
      <rdf:Description><ex:p><rdf:Description/></ex:p></rdf:Description>)"),
                         Syntax::RdfXml);
  ASSERT_TRUE(read) << read.error();
  // Document labels are XML names and never start with a digit; fresh labels always do.
  EXPECT_EQ(read->lines, (std::vector<std::string>{"_:n1 <http://example.org/p> _:n2 .",
                                                   "_:1 <http://example.org/p> _:2 ."}));
}

TEST(RdfXmlReader, ResolvesAgainstTheGivenBaseAndXmlBase) {
  auto read = read_lines(document(R"(
      <rdf:Description rdf:about="a"><ex:p rdf:resource="#f"/></rdf:Description>
      <rdf:Description xml:base="http://other.org/dir/" rdf:ID="x"><ex:p rdf:resource="../b"/></rdf:Description>)"),
                         Syntax::RdfXml, with_base("http://base.org/doc"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines,
            (std::vector<std::string>{
                "<http://base.org/a> <http://example.org/p> <http://base.org/doc#f> .",
                "<http://other.org/dir/#x> <http://example.org/p> <http://other.org/b> ."}));
}

// The second ex:q statement is reported again, so the reader neither sorts nor merges duplicates;
// plain text content becomes a literal without a datatype.
TEST(RdfXmlReader, KeepsDocumentOrderAndRepeatedStatements) {
  auto read = read_lines(document(R"(
      <rdf:Description rdf:about="http://a.org/"><ex:q>2</ex:q><ex:p>1</ex:p><ex:q>2</ex:q></rdf:Description>)"),
                         Syntax::RdfXml);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines,
            (std::vector<std::string>{R"(<http://a.org/> <http://example.org/q> "2" .)",
                                      R"(<http://a.org/> <http://example.org/p> "1" .)",
                                      R"(<http://a.org/> <http://example.org/q> "2" .)"}));
}

// Canonical form, traced: attributes are sorted (a before z), ex is declared on the element that
// uses it, empty elements become start and end tag pairs, the newline reference in the attribute
// becomes &#xA;, the text keeps &amp; and &gt; escaped, and the comment is removed; d inherits c's
// default namespace without a repeated declaration.
TEST(RdfXmlReader, WritesXmlLiteralsInExclusiveCanonicalForm) {
  auto read = read_lines(document(R"(
      <rdf:Description rdf:about="http://a.org/"><ex:p rdf:parseType="Literal"><ex:b z="1" a="&lt;&#10;"/><c xmlns="http://c.org/"><d/></c>x&amp;&gt;<!-- gone --></ex:p></rdf:Description>)"),
                         Syntax::RdfXml);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->lines.size(), 1u);
  EXPECT_EQ(
      read->lines[0],
      R"(<http://a.org/> <http://example.org/p> "<ex:b xmlns:ex=\"http://example.org/\" a=\"&lt;&#xA;\" z=\"1\"></ex:b><c xmlns=\"http://c.org/\"><d></d></c>x&amp;&gt;"^^<http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral> .)");
}

// A prefix declared again deeper in the literal hides the outer namespace only until that element
// ends; an element after its declaring ancestor ended declares the namespace afresh.
TEST(RdfXmlReader, XmlLiteralNamespacesFollowTheElementsThatDeclareThem) {
  auto read = read_lines(document(R"(
      <rdf:Description rdf:about="http://a.org/"><ex:p rdf:parseType="Literal"><a:x xmlns:a="http://a/1" a:k="1"><a:y xmlns:a="http://a/2" a:k="2"><a:z/></a:y><a:w/></a:x><a:v xmlns:a="http://a/1"/><b xmlns="http://b/"><c xmlns=""/><b/></b></ex:p></rdf:Description>)"),
                         Syntax::RdfXml);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->lines.size(), 1u);
  EXPECT_EQ(
      read->lines[0],
      R"(<http://a.org/> <http://example.org/p> "<a:x xmlns:a=\"http://a/1\" a:k=\"1\"><a:y xmlns:a=\"http://a/2\" a:k=\"2\"><a:z></a:z></a:y><a:w></a:w></a:x><a:v xmlns:a=\"http://a/1\"></a:v><b xmlns=\"http://b/\"><c xmlns=\"\"></c><b></b></b>"^^<http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral> .)");
}

TEST(RdfXmlReader, RefusesEntityExpansionBombs) {
  // a0 holds 16 characters and each later entity refers to the one before ten times, so &a11;
  // would expand to 16 × 10^11 characters; the reader must stop on the parser's amplification
  // limit instead of building that text.
  std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE rdf:RDF [<!ENTITY a0 "aaaaaaaaaaaaaaaa">)";
  for (int i = 1; i < 12; ++i) {
    bomb += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]>" +
          document(
              R"(<rdf:Description rdf:about="http://a.org/"><ex:p>&a11;</ex:p></rdf:Description>)");
  EXPECT_EQ(read_error(bomb, Syntax::RdfXml),
            "Parser error at line 1 column 836: limit on input amplification factor (from DTD and "
            "entities) breached");
}

TEST(RdfXmlReader, RefusesMalformedDocumentsWithLocatedMessages) {
  // Messages are compared whole, location included. In the fourth case "<ex:p>" fills columns 1 to
  // 6, the three characters columns 7 to 9 and "</ex:p>" columns 10 to 16, so b is at column 17;
  // counting bytes would put it at 23.
  const BadInput cases[] = {
      {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n  <a>",
       "Parser error at line 2 column 3: element a has no namespace"},
      {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"></rdf:Description>",
       "Parser error at line 1 column 68: mismatched tag"},
      {R"(<!DOCTYPE rdf:RDF [<!ENTITY e SYSTEM "file:///etc/passwd">]><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="http://a/">&e;</rdf:Description></rdf:RDF>)",
       "Parser error at line 1 column 165: external entity \"file:///etc/passwd\" is not loaded"},
      // Columns count code points: the text before each fault holds two-, three- and four-byte
      // characters.
      {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
       "<rdf:Description rdf:about=\"http://a/\" xmlns:ex=\"http://e/\">\n"
       "<ex:p>\u00e9\u20ac\U0001F600</ex:p><b/>",
       "Parser error at line 3 column 17: element b has no namespace"},
      {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
       "<rdf:Description rdf:about=\"http://a/\" xmlns:ex=\"http://e/\">\n"
       "<ex:p>\u00e9\u20ac\U0001F600</ex:q>",
       "Parser error at line 3 column 12: mismatched tag"},
  };
  // Uses the default options, so none of these documents has a base IRI.
  testing::expect_errors(cases, Syntax::RdfXml);
}

TEST(RdfXmlReader, RefusesWhatTheGrammarForbids) {
  struct Case {
    std::string_view body;
    std::string_view message;
  };
  const Case cases[] = {
      {R"(<rdf:Description rdf:about="a"/>)", "relative IRI <a> without a base IRI"},
      {R"(<rdf:Description rdf:about="http://a/ b"/>)", "invalid IRI <http://a/ b>: "},
      {R"(<rdf:Description rdf:nodeID="1x"/>)", "rdf:nodeID \"1x\" is not an XML NCName"},
      {R"(<rdf:Description rdf:about="http://a/" rdf:nodeID="x"/>)",
       "a node element takes at most one of rdf:ID, rdf:about and rdf:nodeID"},
      {R"(<rdf:Description rdf:about="http://a/"><ex:p rdf:resource="http://b/" rdf:nodeID="x"/></rdf:Description>)",
       "rdf:resource and rdf:nodeID exclude each other"},
      {R"(<rdf:Description rdf:about="http://a/">text</rdf:Description>)",
       "text is not allowed here"},
      {R"(<rdf:li/>)", "rdf:li is not allowed as a node element"},
      {R"(<rdf:Description rdf:about="http://a/"><rdf:Description/></rdf:Description>)",
       "rdf:Description is not allowed as a property element"},
      {R"(<rdf:Description rdf:about="http://a/"><ex:p>t<ex:N/></ex:p></rdf:Description>)",
       "property element <http://example.org/p> mixes text and elements"},
      {R"(<rdf:Description rdf:about="http://a/"><ex:p><ex:N/><ex:N/></ex:p></rdf:Description>)",
       "property element <http://example.org/p> holds more than one node element"},
      {R"(<rdf:Description rdf:about="http://a/" bare="1"/>)", "attribute bare has no namespace"},
      {R"(<n:T xmlns:n="http://a/ b#"/>)",
       "invalid IRI <http://a/ b#T>: Invalid IRI character U+0020 at position 10"},
      {R"(<rdf:Description rdf:about="http://a/"><n:p xmlns:n="rel/">1</n:p></rdf:Description>)",
       "invalid IRI <rel/p>: No scheme found in an absolute IRI"},
      {R"(<rdf:Description rdf:about="http://a/" ex:p="v" xml:lang="http://a/b"/>)",
       "xml:lang \"http://a/b\" is not a language tag"},
      {R"(<rdf:Description rdf:about="http://a/" ex:p="v" xml:lang="en-"/>)",
       "xml:lang \"en-\" is not a language tag"},
      {R"(<rdf:Description rdf:about="http://a/" n:p="1" xmlns:n="http://a:x/"/>)",
       "invalid IRI <http://a:x/p>: Invalid IRI character 'x' in the authority at position 10"},
  };
  for (const auto& [body, message] : cases) {
    const std::string error = read_error(document(body), Syntax::RdfXml, with_base("http://b/"));
    const std::string without_base = read_error(document(body), Syntax::RdfXml);
    const std::string& checked = message.starts_with("relative") ? without_base : error;
    EXPECT_NE(checked.find(message), std::string::npos) << body << "\n" << checked;
    EXPECT_TRUE(checked.starts_with("Parser error at line 1 column ")) << checked;
  }
}

TEST(RdfXmlReader, RefusesDuplicateIdsAndBoundsNesting) {
  EXPECT_NE(read_error(document(R"(<rdf:Description rdf:ID="x"/><rdf:Description rdf:ID="x"/>)"),
                       Syntax::RdfXml, with_base("http://b/"))
                .find("rdf:ID \"x\" is used twice"),
            std::string::npos);
  std::string deep = std::string(kHead) + R"(<rdf:Description rdf:about="http://a/">)";
  // The 5000 Resource property elements each open a nested node and are never closed; the expected
  // message shows that the depth limit stops the read before it reaches the unterminated end.
  for (int i = 0; i < 5000; ++i) deep += R"(<ex:p rdf:parseType="Resource">)";
  EXPECT_NE(read_error(deep, Syntax::RdfXml).find("elements are nested too deeply"),
            std::string::npos);
}

}  // namespace
}  // namespace rdf
