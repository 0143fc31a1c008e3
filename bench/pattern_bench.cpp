// Python-dialect patterns: compiled once, then matched against a million short strings, as
// sh:pattern and SPARQL REGEX do over the value nodes of a large graph; and replacement over long
// texts full of empty matches.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/pattern/pattern.hpp"
#include "query/functions/function_library.hpp"

namespace {

constexpr std::size_t kStrings = 1'000'000;

const std::vector<std::string>& short_strings() {
  static const std::vector<std::string> strings = [] {
    std::vector<std::string> out;
    out.reserve(kStrings);
    for (std::size_t i = 0; i < kStrings; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 4) {
        case 0:
          out.push_back("user" + n + "@example.org");
          break;
        case 1:
          out.push_back("Item-" + n);
          break;
        case 2:
          out.push_back("n\u00e4me " + n + " \u00fcber");
          break;
        default:
          out.push_back(n);
          break;
      }
    }
    return out;
  }();
  return strings;
}

// If compilation fails, the benchmark is skipped with the error message before the result is
// dereferenced.
void match_a_million(benchmark::State& state, const char* pattern, const char* flags) {
  const auto compiled = engine::Pattern::compile(pattern, flags);
  if (!compiled) {
    state.SkipWithError(compiled.error().display().c_str());
    return;
  }
  const auto& strings = short_strings();
  for (auto _ : state) {
    // Each pass gets a fresh MatchAllowance, shared by all the million strings of that pass.
    engine::MatchAllowance matching;
    std::size_t found = 0;
    // Each match result counts as 0 or 1.
    for (const std::string& text : strings) found += *compiled->is_match(text, matching);
    benchmark::DoNotOptimize(found);
  }
  // Items are iterations times 1,000,000, so the reported rate is strings per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * strings.size()));
}

void BM_IsMatchEmail(benchmark::State& state) {
  match_a_million(state, "^[\\w.+-]+@[\\w-]+\\.[\\w.-]+$", "");
}
void BM_IsMatchLiteral(benchmark::State& state) {
  match_a_million(state, "item", "");
}
void BM_IsMatchLiteralIgnoreCase(benchmark::State& state) {
  match_a_million(state, "item", "i");
}
void BM_IsMatchDigits(benchmark::State& state) {
  match_a_million(state, "^\\d+$", "");
}
void BM_IsMatchWordBoundary(benchmark::State& state) {
  match_a_million(state, "\\b\\w+\\b \\d", "");
}

void BM_ReplaceAMillion(benchmark::State& state) {
  // $1 refers to group 1, so "Item-42" becomes "Item-<42>".
  const auto compiled = engine::Pattern::compile_sparql("(\\d+)", "");
  const auto& strings = short_strings();
  for (auto _ : state) {
    engine::MatchAllowance matching;
    std::size_t length = 0;
    for (const std::string& text : strings) {
      length += compiled->replace(text, "<$1>", 0, matching)->size();
    }
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * strings.size()));
}

// REPLACE with a pattern that matches the empty place before every character, over 1x, 4x and
// 16x the text: the time must grow with the text, not with its square.
void BM_ReplaceEmptyMatches(benchmark::State& state) {
  // x* never meets an x in an all-"a" text, so it matches the empty place at every position.
  const auto compiled = engine::Pattern::compile_sparql("x*", "");
  // range(0) is the text length: 80,000, 320,000 or 1,280,000 characters.
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (auto _ : state) {
    engine::MatchAllowance matching;
    benchmark::DoNotOptimize(compiled->replace(text, "-", 0, matching));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same through the SPARQL library's own REPLACE, whose XPath patterns may not match the
// empty text but may match an empty place within it.
void BM_XPathReplaceEmptyMatches(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  // The arguments are the text, the pattern and the replacement. The lookahead (?=a) matches the
  // empty place before each "a".
  const rdf::TermView args[] = {rdf::TermView::literal(text), rdf::TermView::literal("(?=a)"),
                                rdf::TermView::literal("-")};
  query::FunctionContext context;
  for (auto _ : state) benchmark::DoNotOptimize(query::call_replace(args, context));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Only compilation runs in the loop, so each iteration times one compile of the pattern.
void BM_Compile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::Pattern::compile("^[\\w.+-]+@[\\w-]+\\.[a-z]{2,}$", "i"));
  }
}

void BM_CatastrophicPatternReachesItsLimit(benchmark::State& state) {
  // The nested + over 50,000 "a"s followed by "b" cannot match at $. The benchmark times how long
  // is_match takes to return on this input.
  const auto compiled = engine::Pattern::compile("(a+)+$", "");
  const std::string text = std::string(50'000, 'a') + "b";
  for (auto _ : state) {
    engine::MatchAllowance matching;
    benchmark::DoNotOptimize(compiled->is_match(text, matching));
  }
}

BENCHMARK(BM_IsMatchEmail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchLiteral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchLiteralIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchWordBoundary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAMillion)->Unit(benchmark::kMillisecond);
// Each length is four times the previous one, so time should grow about fourfold between the
// arguments.
BENCHMARK(BM_ReplaceEmptyMatches)
    ->Arg(80'000)
    ->Arg(320'000)
    ->Arg(1'280'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XPathReplaceEmptyMatches)
    ->Arg(80'000)
    ->Arg(320'000)
    ->Arg(1'280'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatastrophicPatternReachesItsLimit)->Unit(benchmark::kMillisecond);

}  // namespace
