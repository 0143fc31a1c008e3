// The readers with memory running out at each allocation in turn.
#include <string>

#include <gtest/gtest.h>

#include "read_support.hpp"
#include "reader_shortage.hpp"

namespace rdf {
namespace {

// Exercises the context algorithms (scoped, protected, prefixes), expansion of lists, maps,
// reverse properties and JSON literals, and the node map.
constexpr const char* kDocument = R"({
  "@context": {
    "e": "http://e.org/", "@vocab": "http://v.org/",
    "knows": {"@id": "e:knows", "@context": {"name": "e:name"}},
    "tags": {"@id": "e:tags", "@container": "@list"},
    "byLang": {"@id": "e:label", "@container": "@language"},
    "data": {"@id": "e:data", "@type": "@json"},
    "Person": {"@id": "e:Person", "@context": {"age": {"@id": "e:age", "@protected": true}}},
    "parentOf": {"@reverse": "e:child"}
  },
  "@graph": [
    {"@id": "e:a", "@type": "Person", "age": 41, "knows": {"@id": "e:b", "name": "B"},
     "tags": ["x", ["y", 2.5], {"@value": "z", "@language": "en"}],
     "byLang": {"en": "one", "fr": ["un", "une"]}, "data": {"k": [1, {"m": null}]},
     "parentOf": {"@id": "e:c"}},
    {"@id": "_:n", "e:p": [{"@id": "e:a"}, true, "text"]}
  ]
})";

// Exercises nested node and property elements, parse types (Resource, Collection, Literal with a
// processing instruction), reification, containers, language and base scopes, and entities.
constexpr const char* kRdfXmlDocument = R"(<?xml version="1.0"?>
<!DOCTYPE rdf:RDF [ <!ENTITY e "http://e.org/"> ]>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="&e;"
         xml:base="http://e.org/base/">
  <e:Person rdf:about="a" xml:lang="en" e:name="A">
    <e:knows rdf:parseType="Resource"><e:name>B</e:name></e:knows>
    <e:tags rdf:parseType="Collection"><rdf:Description rdf:about="x"/><e:T/></e:tags>
    <e:note rdf:parseType="Literal"><b xmlns="http://h/">bold<?pi data?></b></e:note>
    <e:age rdf:ID="s1" rdf:datatype="&e;int">41</e:age>
    <e:bag><rdf:Bag><rdf:li>one</rdf:li><rdf:li rdf:nodeID="n"/></rdf:Bag></e:bag>
  </e:Person>
</rdf:RDF>)";

// The lines `syntax` reads from `document`, or the parse error's message.
auto lines_of(Syntax syntax, const char* document) {
  return [syntax, document]() -> std::expected<std::vector<std::string>, std::string> {
    auto read = testing::read_lines(document, syntax);
    if (!read) return std::unexpected(read.error());
    return std::move(read->lines);
  };
}

TEST(JsonLdUnderMemoryShortage, EveryFailedAllocationEndsInBadAllocOrTheFullResult) {
  testing::expect_bad_alloc_or_the_full_result(lines_of(Syntax::JsonLd, kDocument));
}

// The reader's work runs in expat's callbacks, whose C frames no exception may cross.
TEST(RdfXmlUnderMemoryShortage, EveryFailedAllocationEndsInBadAllocOrTheFullResult) {
  testing::expect_bad_alloc_or_the_full_result(lines_of(Syntax::RdfXml, kRdfXmlDocument));
}

}  // namespace
}  // namespace rdf
