// Parsing and comparing numeric and dateTime literals, the value work a SPARQL filter does per
// solution.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rdf/xsd/compare.hpp"
#include "rdf/xsd/lexical.hpp"
#include "rdf/xsd/numeric.hpp"
#include "rdf/xsd/value.hpp"

namespace {

using rdf::xsd::Datatype;

// 1024 integers from -4000000 up to 4101137 in steps of 7919, negative until i = 506, so signs are
// mixed.
std::vector<std::string> integers() {
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i) texts.push_back(std::to_string(i * 7919 - 4000000));
  return texts;
}

// A 27-digit prefix plus the index gives 28 to 31 digits, beyond the range of any 64-bit integer.
std::vector<std::string> big_integers() {
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i) texts.push_back("123456789012345678901234567" + std::to_string(i));
  return texts;
}

std::vector<std::string> decimals() {
  std::vector<std::string> texts;
  // i = 10 gives 310.10; the fraction is the index, so fractions have one to four digits.
  for (int i = 0; i < 1024; ++i) texts.push_back(std::to_string(i * 31) + "." + std::to_string(i));
  return texts;
}

std::vector<std::string> doubles() {
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i)
    texts.push_back(std::to_string(i * 1.37) + "e" + std::to_string(i % 40));
  return texts;
}

std::vector<std::string> date_times() {
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i) {
    char buffer[64];
    // i = 1 gives 2001-02-02T01:01:07.001Z; every index with i % 3 == 0 gets +05:30 instead of Z,
    // and from i = 1000 the fraction has four digits.
    std::snprintf(buffer, sizeof buffer, "20%02d-%02d-%02dT%02d:%02d:%02d.%03d%s", i % 100,
                  i % 12 + 1, i % 28 + 1, i % 24, i % 60, (i * 7) % 60, i, i % 3 ? "Z" : "+05:30");
    texts.push_back(buffer);
  }
  return texts;
}

void parse_all(benchmark::State& state, Datatype type, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    // i & 1023 equals i % 1024 because 1024 is a power of two, so all 1024 texts are cycled in
    // order; one item is counted per parse.
    auto value = rdf::xsd::parse(type, texts[i++ & 1023]);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void validate_all(benchmark::State& state, Datatype type, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    bool valid = rdf::xsd::is_valid(type, texts[i++ & 1023]);
    benchmark::DoNotOptimize(valid);
  }
  state.SetItemsProcessed(state.iterations());
}

std::vector<rdf::xsd::Value> values(Datatype type, const std::vector<std::string>& texts) {
  std::vector<rdf::xsd::Value> result;
  // Dereferences each parse result, so every text must parse as type.
  for (const auto& text : texts) result.push_back(*rdf::xsd::parse(type, text));
  return result;
}

void compare_all(benchmark::State& state, const std::vector<rdf::xsd::Value>& a,
                 const std::vector<rdf::xsd::Value>& b) {
  std::size_t i = 0;
  for (auto _ : state) {
    // b is indexed by 7i + 3 modulo 1024: i = 0 pairs with 3, i = 1 with 10. Since 7 is odd, every
    // b index comes up once per 1024 steps, and 6i = -3 mod 1024 has no solution, so even when a
    // and b are one vector no value is compared with itself.
    auto order = rdf::xsd::compare(a[i & 1023], b[(i * 7 + 3) & 1023]);
    ++i;
    benchmark::DoNotOptimize(order);
  }
  state.SetItemsProcessed(state.iterations());
}

void add_all(benchmark::State& state, const std::vector<rdf::xsd::Value>& a,
             const std::vector<rdf::xsd::Value>& b) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Same pairing as compare_all, so when a and b are one vector no value is added to itself.
    auto sum = rdf::xsd::add(a[i & 1023], b[(i * 7 + 3) & 1023]);
    ++i;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ParseInteger(benchmark::State& s) {
  parse_all(s, Datatype::Integer, integers());
}
void BM_ParseBigInteger(benchmark::State& s) {
  parse_all(s, Datatype::Integer, big_integers());
}
void BM_ParseDecimal(benchmark::State& s) {
  parse_all(s, Datatype::Decimal, decimals());
}
void BM_ParseDouble(benchmark::State& s) {
  parse_all(s, Datatype::Double, doubles());
}
void BM_ParseDateTime(benchmark::State& s) {
  parse_all(s, Datatype::DateTime, date_times());
}
void BM_ValidateInt(benchmark::State& s) {
  validate_all(s, Datatype::Int, integers());
}
void BM_ValidateDateTime(benchmark::State& s) {
  validate_all(s, Datatype::DateTime, date_times());
}

void BM_CompareIntegers(benchmark::State& s) {
  auto v = values(Datatype::Integer, integers());
  compare_all(s, v, v);
}
void BM_CompareBigIntegers(benchmark::State& s) {
  auto v = values(Datatype::Integer, big_integers());
  compare_all(s, v, v);
}
void BM_CompareIntegerWithDecimal(benchmark::State& s) {
  // Operands of two datatypes: integers against decimals.
  compare_all(s, values(Datatype::Integer, integers()), values(Datatype::Decimal, decimals()));
}
void BM_CompareIntegerWithDouble(benchmark::State& s) {
  compare_all(s, values(Datatype::Integer, integers()), values(Datatype::Double, doubles()));
}
void BM_CompareDateTimes(benchmark::State& s) {
  auto v = values(Datatype::DateTime, date_times());
  compare_all(s, v, v);
}
void BM_AddIntegers(benchmark::State& s) {
  auto v = values(Datatype::Integer, integers());
  add_all(s, v, v);
}
void BM_AddDecimals(benchmark::State& s) {
  auto v = values(Datatype::Decimal, decimals());
  add_all(s, v, v);
}

// Registered without Iterations, so the library picks how many times each runs.
BENCHMARK(BM_ParseInteger);
BENCHMARK(BM_ParseBigInteger);
BENCHMARK(BM_ParseDecimal);
BENCHMARK(BM_ParseDouble);
BENCHMARK(BM_ParseDateTime);
BENCHMARK(BM_ValidateInt);
BENCHMARK(BM_ValidateDateTime);
BENCHMARK(BM_CompareIntegers);
BENCHMARK(BM_CompareBigIntegers);
BENCHMARK(BM_CompareIntegerWithDecimal);
BENCHMARK(BM_CompareIntegerWithDouble);
BENCHMARK(BM_CompareDateTimes);
BENCHMARK(BM_AddIntegers);
BENCHMARK(BM_AddDecimals);

}  // namespace
