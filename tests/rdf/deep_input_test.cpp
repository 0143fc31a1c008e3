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

}  // namespace
}  // namespace rdf
