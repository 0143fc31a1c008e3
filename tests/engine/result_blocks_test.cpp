// The report text of nested results, rendered from the block tree in one pass, against the text
// built the plain way: each detail's text made first, the texts sorted, and every line of each
// indented into its parent's text.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/execute/result_blocks.hpp"

namespace engine::execute {
namespace {

struct Tree {
  std::string own_text;
  std::vector<Tree> details;
};

std::string plain_text(const Tree& tree) {
  std::string text = tree.own_text;
  std::vector<std::string> details;
  for (const Tree& detail : tree.details) details.push_back(plain_text(detail));
  std::ranges::stable_sort(details);
  if (!details.empty()) text += "\tDetails:\n";
  for (std::string_view block : details) {
    while (!block.empty()) {
      const std::size_t end = block.find('\n');
      std::string_view line = block.substr(0, end);
      if (line.ends_with('\r')) line.remove_suffix(1);
      text += "\t\t";
      text += line;
      text += '\n';
      if (end == std::string_view::npos) break;
      block.remove_prefix(end + 1);
    }
  }
  return text;
}

ResultBlocks::Index add(ResultBlocks& blocks, const Tree& tree) {
  const ResultBlocks::Index block = blocks.add(tree.own_text);
  std::vector<ResultBlocks::Index> details;
  for (const Tree& detail : tree.details) details.push_back(add(blocks, detail));
  blocks.set_details(block, std::move(details));
  return block;
}

std::string rendered(const Tree& tree) {
  ResultBlocks blocks;
  const ResultBlocks::Index root = add(blocks, tree);
  std::string text;
  blocks.render(root, text);
  return text;
}

// Lines that make orders turn on what indentation does: carriage returns that one, two or three
// levels drop, lines inside messages, empty lines, texts that are prefixes of others, and bytes
// on both sides of a tab and of the "\tDetails:" line.
constexpr std::string_view kLines[] = {
    "Constraint Violation in X:\n",
    "\tMessage: a\n",
    "\tMessage: a\r\n",
    "\tMessage: a\r\r\n",
    "\tMessage: a\r\r\r\n",
    "\tMessage: a\rb\n",
    "\n",
    "\r\n",
    "\tDetails:\n",
    "\tDetail\n",
    "\t\t\n",
    "\tMessage: \x7f\n",
    "\tMessage: \xc3\xa9\n",
    "\x01\n",
};

Tree random_tree(std::mt19937& random, int depth) {
  std::uniform_int_distribution<std::size_t> line(0, std::size(kLines) - 1);
  std::uniform_int_distribution<int> count(1, 3);
  std::uniform_int_distribution<int> fanout(0, depth > 0 ? 4 : 0);
  Tree tree;
  for (int n = count(random); n > 0; --n) tree.own_text += kLines[line(random)];
  for (int n = fanout(random); n > 0; --n) tree.details.push_back(random_tree(random, depth - 1));
  return tree;
}

TEST(ResultBlocks, RenderTheTextThatIndentingEachLevelGives) {
  std::mt19937 random(23);
  for (int round = 0; round < 2000; ++round) {
    const Tree tree = random_tree(random, round % 5);
    ASSERT_EQ(rendered(tree), plain_text(tree)) << "round " << round;
  }
}

// What the blocks of a tree are counted as, each at its level, before the text is rendered.
std::uint64_t counted_size(const Tree& tree, std::size_t level = 0) {
  std::uint64_t size = ResultBlocks::rendered_size(tree.own_text, level, !tree.details.empty());
  for (const Tree& detail : tree.details) size += counted_size(detail, level + 1);
  return size;
}

TEST(ResultBlocks, BlocksAreCountedAsTheyRender) {
  std::mt19937 random(29);
  for (int round = 0; round < 2000; ++round) {
    const Tree tree = random_tree(random, round % 5);
    ASSERT_EQ(counted_size(tree), rendered(tree).size()) << "round " << round;
  }
}

TEST(ResultBlocks, SiblingsAreOrderedByTheirWholeText) {
  // Equal own texts: the order comes from the details; a text that is a prefix of another comes
  // first. A detail is ordered by its own text, where only one of the two carriage returns of its
  // detail's line is gone, though the whole report shows neither.
  const Tree tree{"root\n",
                  {
                      {"same\n", {{"z\n", {}}}},
                      {"same\n", {{"a\n", {}}}},
                      {"same\n", {}},
                      {"same\n", {{"a\r\r\n", {}}}},
                      {"same\n", {{"a\r\n", {{"b\n", {}}}}}},
                  }};
  EXPECT_EQ(rendered(tree),
            "root\n\tDetails:\n"
            "\t\tsame\n"
            "\t\tsame\n\t\t\tDetails:\n\t\t\t\ta\n"
            "\t\tsame\n\t\t\tDetails:\n\t\t\t\ta\n\t\t\t\t\tDetails:\n\t\t\t\t\t\tb\n"
            "\t\tsame\n\t\t\tDetails:\n\t\t\t\ta\n"
            "\t\tsame\n\t\t\tDetails:\n\t\t\t\tz\n");
  EXPECT_EQ(rendered(tree), plain_text(tree));
}

}  // namespace
}  // namespace engine::execute
