// Python-dialect patterns: compiled once, then matched against a million short strings, as
// sh:pattern and SPARQL REGEX do over the value nodes of a large graph.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/pattern/pattern.hpp"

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

void match_a_million(benchmark::State& state, const char* pattern, const char* flags) {
  const auto compiled = engine::Pattern::compile(pattern, flags);
  if (!compiled) {
    state.SkipWithError(compiled.error().display().c_str());
    return;
  }
  const auto& strings = short_strings();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::string& text : strings) found += *compiled->is_match(text);
    benchmark::DoNotOptimize(found);
  }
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
  const auto compiled = engine::Pattern::compile_sparql("(\\d+)", "");
  const auto& strings = short_strings();
  for (auto _ : state) {
    std::size_t length = 0;
    for (const std::string& text : strings) length += compiled->replace(text, "<$1>", 0)->size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * strings.size()));
}

void BM_Compile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::Pattern::compile("^[\\w.+-]+@[\\w-]+\\.[a-z]{2,}$", "i"));
  }
}

void BM_CatastrophicPatternReachesItsLimit(benchmark::State& state) {
  const auto compiled = engine::Pattern::compile("(a+)+$", "");
  const std::string text = std::string(50'000, 'a') + "b";
  for (auto _ : state) benchmark::DoNotOptimize(compiled->is_match(text));
}

BENCHMARK(BM_IsMatchEmail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchLiteral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchLiteralIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatchWordBoundary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatastrophicPatternReachesItsLimit)->Unit(benchmark::kMillisecond);

}  // namespace
