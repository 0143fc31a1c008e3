#pragma once

#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "rdf/ntriples_writer.hpp"
#include "rdf/reader.hpp"

namespace rdf::testing {

// Collects what a reader produced as N-Quads lines, in document order.
class LineSink final : public QuadSink {
 public:
  void on_quad(const QuadView& quad) override {
    std::string line;
    write_quad(line, quad);
    line.pop_back();
    lines.push_back(std::move(line));
  }
  std::vector<std::string> lines;
};

// Collects what a reader produced as owned quads.
class QuadCollector final : public QuadSink {
 public:
  void on_quad(const QuadView& q) override {
    quads.push_back({Term(q.subject), Term(q.predicate), Term(q.object),
                     q.graph ? std::optional<Term>(Term(*q.graph)) : std::nullopt});
  }
  std::vector<Quad> quads;
};

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ReadResult {
  std::vector<std::string> lines;
  Prefixes prefixes;
};

inline std::expected<ReadResult, std::string> read_lines(std::string_view text, Syntax syntax,
                                                         ReaderOptions options = {}) {
  LineSink sink;
  auto read = read_rdf(text, syntax, options, sink);
  if (!read) return std::unexpected(read.error().message);
  return ReadResult{std::move(sink.lines), std::move(*read)};
}

// The error message of a read that must fail, or a marker when it succeeded.
inline std::string read_error(std::string_view text, Syntax syntax, ReaderOptions options = {}) {
  auto read = read_lines(text, syntax, options);
  return read ? std::string("<no error>") : read.error();
}

// A document that must fail, with the exact message.
struct BadInput {
  const char* text;
  const char* message;
};

template <std::size_t N>
void expect_errors(const BadInput (&cases)[N], Syntax syntax) {
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text, syntax), message) << text;
}

}  // namespace rdf::testing
