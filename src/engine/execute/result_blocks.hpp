#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::execute {

// The report-text blocks of one result and of its nested details, kept as a tree until the text
// is rendered. A detail's block sits in its parent's block with two tabs in front of each of its
// lines (and one carriage return before a line's end dropped), level by level; rendering the tree
// once indents every line once, where indenting each level's text into its parent's would copy
// the deepest lines once per level above them. Siblings are ordered by the texts they render to,
// compared as they are rendered, without building them.
class ResultBlocks {
 public:
  using Index = std::size_t;

  // A block with the lines of its own result, each ended by a line feed.
  Index add(std::string own_text);
  // Gives `parent` its details, in any order; they are put in text order here.
  void set_details(Index parent, std::vector<Index> details);

  // Appends the text of `block` with its details, as the report shows a result at the top level.
  void render(Index block, std::string& out) const;

  // How many bytes a block with this own text adds to the text of a top-level result when it
  // sits `level` details deep: its lines indented, and the line that introduces its details when
  // it has any.
  static std::uint64_t rendered_size(std::string_view own_text, std::size_t level,
                                     bool has_details);

 private:
  struct Block {
    std::string own_text;
    std::vector<Index> details;
  };
  class Lines;

  // Byte order of the texts two blocks render to.
  int compare(Index left, Index right) const;

  std::vector<Block> blocks_;
};

}  // namespace engine::execute
