#include "engine/execute/result_blocks.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine::execute {

namespace {

constexpr std::string_view kTabs =
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
constexpr std::string_view kDetailsLine = "\tDetails:";

// Takes the next line off the front of a block's own text, without its line feed. Each level
// that indented the line dropped one carriage return before its line feed.
std::string_view next_line(std::string_view& rest, std::size_t level) {
  const std::size_t end = std::min(rest.find('\n'), rest.size());
  std::string_view content = rest.substr(0, end);
  rest.remove_prefix(std::min(end + 1, rest.size()));
  for (std::size_t n = 0; n < level && content.ends_with('\r'); ++n) content.remove_suffix(1);
  return content;
}

}  // namespace

// The lines of a block's text with its details, in order, each with its indentation level.
// Walks the tree with a stack of its own: details nest as deep as the evaluation descended.
class ResultBlocks::Lines {
 public:
  struct Line {
    std::size_t level;         // two tabs each
    std::string_view content;  // without the line feed
  };

  Lines(const ResultBlocks& blocks, Index root) : blocks_(blocks) {
    pending_.push_back({.block = root, .level = 0});
  }

  // The next line, or false at the end of the text.
  bool next(Line& line) {
    while (!pending_.empty()) {
      Frame& frame = pending_.back();
      const Block& block = blocks_.blocks_[frame.block];
      if (frame.own_position < block.own_text.size()) {
        std::string_view rest = std::string_view(block.own_text).substr(frame.own_position);
        const std::size_t before = rest.size();
        line = {frame.level, next_line(rest, frame.level)};
        frame.own_position += before - rest.size();
        return true;
      }
      if (!frame.header_done) {
        frame.header_done = true;
        if (!block.details.empty()) {
          line = {frame.level, kDetailsLine};
          return true;
        }
      }
      if (frame.next_detail < block.details.size()) {
        const Frame detail{.block = block.details[frame.next_detail++], .level = frame.level + 1};
        pending_.push_back(detail);
        continue;
      }
      pending_.pop_back();
    }
    return false;
  }

 private:
  struct Frame {
    Index block;
    std::size_t level;
    std::size_t own_position = 0;
    bool header_done = false;
    std::size_t next_detail = 0;
  };

  const ResultBlocks& blocks_;
  std::vector<Frame> pending_;
};

namespace {

// The bytes of a rendered text, read piece by piece without building it.
template <typename Lines>
class RenderedBytes {
 public:
  explicit RenderedBytes(Lines lines) : lines_(std::move(lines)) {}

  // The next unread bytes; empty only at the end of the text.
  std::string_view peek() {
    while (piece_.empty()) {
      if (tabs_ > 0) {
        piece_ = kTabs.substr(0, std::min(tabs_, kTabs.size()));
        tabs_ -= piece_.size();
      } else if (content_due_) {
        content_due_ = false;
        piece_ = line_.content;
      } else if (line_feed_due_) {
        line_feed_due_ = false;
        piece_ = "\n";
      } else if (lines_.next(line_)) {
        tabs_ = 2 * line_.level;
        content_due_ = line_feed_due_ = true;
      } else {
        return {};
      }
    }
    return piece_;
  }

  void consume(std::size_t count) { piece_.remove_prefix(count); }

 private:
  Lines lines_;
  typename Lines::Line line_{};
  std::string_view piece_;
  std::size_t tabs_ = 0;
  bool content_due_ = false;
  bool line_feed_due_ = false;
};

}  // namespace

ResultBlocks::Index ResultBlocks::add(std::string own_text) {
  blocks_.push_back({.own_text = std::move(own_text), .details = {}});
  return blocks_.size() - 1;
}

void ResultBlocks::set_details(Index parent, std::vector<Index> details) {
  std::ranges::stable_sort(details, [&](Index a, Index b) { return compare(a, b) < 0; });
  blocks_[parent].details = std::move(details);
}

int ResultBlocks::compare(Index left, Index right) const {
  RenderedBytes a(Lines(*this, left));
  RenderedBytes b(Lines(*this, right));
  for (;;) {
    const std::string_view x = a.peek();
    const std::string_view y = b.peek();
    if (x.empty() || y.empty()) return static_cast<int>(!x.empty()) - static_cast<int>(!y.empty());
    const std::size_t count = std::min(x.size(), y.size());
    if (const int order = std::memcmp(x.data(), y.data(), count); order != 0) return order;
    a.consume(count);
    b.consume(count);
  }
}

std::uint64_t ResultBlocks::rendered_size(std::string_view own_text, std::size_t level,
                                          bool has_details) {
  // Each line: two tabs a level, its content and a line feed.
  const std::uint64_t around = 2 * std::uint64_t{level} + 1;
  std::uint64_t size = has_details ? around + kDetailsLine.size() : 0;
  while (!own_text.empty()) size += around + next_line(own_text, level).size();
  return size;
}

void ResultBlocks::render(Index block, std::string& out) const {
  Lines lines(*this, block);
  Lines::Line line;
  while (lines.next(line)) {
    out.append(2 * line.level, '\t');
    out += line.content;
    out += '\n';
  }
}

}  // namespace engine::execute
