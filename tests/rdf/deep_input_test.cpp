#include <string>

#include <gtest/gtest.h>

#include "read_support.hpp"
#include "small_stack.hpp"

namespace rdf {
namespace {

using testing::on_small_stack;
using testing::read_error;
using testing::read_lines;

std::string repeated(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Nesting within the parser's level limit that a small thread's stack cannot hold.
TEST(DeepInput, TurtleFamilyNestingEndsInAnErrorOnASmallStack) {
  const struct {
    Syntax syntax;
    std::string text;
  } cases[] = {
      {Syntax::Turtle, "<http://a/s> <http://a/p> " + repeated("[ <http://a/p> ", 990)},
      {Syntax::TriG, "<http://a/s> <http://a/p> " + repeated("( ", 990)},
      {Syntax::N3, "<http://a/s> <http://a/p> " + repeated("{ <http://a/s> <http://a/p> ", 490)},
  };
  for (const auto& c : cases) {
    const std::string message = on_small_stack([&] { return read_error(c.text, c.syntax); });
    EXPECT_TRUE(message.starts_with("Parser error at line 1 column ")) << message;
    EXPECT_TRUE(message.ends_with(": nesting too deep for the thread's stack")) << message;
  }
}

TEST(DeepInput, TurtleNestingThatFitsTheStackStillReads) {
  const std::string text = "<http://a/s> <http://a/p> " + repeated("[ <http://a/p> ", 400) +
                           "<http://a/o>" + repeated(" ]", 400) + " .";
  const auto read = read_lines(text, Syntax::Turtle);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->lines.size(), 401u);
}

// A chain of entities declared one a line: e0 is used, each refers to the next and the last is
// plain text. Declared backwards, each refers to the one declared before it.
std::string entity_chain(int length, bool backwards = false) {
  std::string dtd;
  for (int n = 0; n < length; ++n) {
    const int i = backwards ? length - 1 - n : n;
    const std::string text = i + 1 < length ? "&e" + std::to_string(i + 1) + ";" : "x";
    dtd += "<!ENTITY e" + std::to_string(i) + " \"" + text + "\">\n";
  }
  return "<!DOCTYPE rdf:RDF [\n" + dtd +
         "]>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:ex=\"http://a/\"><rdf:Description rdf:about=\"http://a/s\"><ex:p>&e0;</ex:p>"
         "</rdf:Description></rdf:RDF>";
}

TEST(DeepInput, RdfXmlEntityReferencesNestAtMostSixtyFourLevels) {
  const auto fits = on_small_stack([] { return read_lines(entity_chain(64), Syntax::RdfXml); });
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits->lines, std::vector<std::string>{"<http://a/s> <http://a/p> \"x\" ."});

  const struct {
    std::string text;
    const char* message;
  } refused[] = {
      // Refused at the declaration that makes some chain 65 levels deep, whichever its order.
      {entity_chain(65),
       "Parser error at line 66 column 14: entity references nest deeper than 64 levels"},
      {entity_chain(5000),
       "Parser error at line 66 column 14: entity references nest deeper than 64 levels"},
      {entity_chain(5000, true),
       "Parser error at line 66 column 16: entity references nest deeper than 64 levels"},
      {"<!DOCTYPE r [\n<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n]><r/>",
       "Parser error at line 3 column 12: entity references nest deeper than 64 levels"},
  };
  for (const auto& [text, message] : refused) {
    EXPECT_EQ(on_small_stack([&] { return read_error(text, Syntax::RdfXml); }), message);
  }
}

}  // namespace
}  // namespace rdf
