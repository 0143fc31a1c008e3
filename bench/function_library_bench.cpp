// The SPARQL function library's per-solution work: comparisons, effective boolean values, the
// ORDER BY order, and a few built-ins a FILTER or BIND calls once per row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "query/functions/function_library.hpp"

namespace {

constexpr std::string_view kXsd = "http://www.w3.org/2001/XMLSchema#";

// The views point into texts and datatype, so both must outlive the views. All texts are pushed
// before the first view is taken, so no later growth of texts moves the strings the views refer
// to.
struct Literals {
  std::vector<std::string> texts;
  std::string datatype;
  std::vector<rdf::TermView> views;

  // make(i) produces the lexical form of entry i. xsd:string values are made as plain literals and
  // the others as typed literals.
  Literals(std::string_view local, auto make) : datatype(std::string(kXsd) + std::string(local)) {
    for (int i = 0; i < 1024; ++i) texts.push_back(make(i));
    for (const auto& t : texts) {
      views.push_back(datatype == std::string(kXsd) + "string" ? rdf::TermView::literal(t)
                                                               : rdf::TermView::typed(t, datatype));
    }
  }
};

const Literals& integers() {
  // The values span negative and positive numbers: i = 0 gives "-4000000" and i = 1023 gives
  // "4101137".
  static const Literals l("integer", [](int i) { return std::to_string(i * 7919 - 4000000); });
  return l;
}
const Literals& decimals() {
  static const Literals l("decimal",
                          [](int i) { return std::to_string(i * 31) + "." + std::to_string(i); });
  return l;
}
const Literals& strings() {
  static const Literals l("string",
                          [](int i) { return "name-" + std::to_string(i * 7919 % 1024); });
  return l;
}
const Literals& date_times() {
  static const Literals l("dateTime", [](int i) {
    // For example, i = 3 gives "2013-04-13T12:13:00Z". Months run from 01 to 09 and days from 10
    // to 19.
    return "20" + std::to_string(10 + i % 80) + "-0" + std::to_string(1 + i % 9) + "-1" +
           std::to_string(i % 10) + "T12:" + std::to_string(10 + i % 50) + ":00Z";
  });
  return l;
}

// Each value is compared with its neighbour, and index 1023 wraps around to 0.
void compare_pairs(benchmark::State& state, const Literals& literals) {
  const auto& v = literals.views;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query::values_compare(v[i % 1024], v[(i + 1) % 1024]));
    ++i;
  }
}

void BM_CompareIntegers(benchmark::State& state) {
  compare_pairs(state, integers());
}
void BM_CompareDecimals(benchmark::State& state) {
  compare_pairs(state, decimals());
}
void BM_CompareStrings(benchmark::State& state) {
  compare_pairs(state, strings());
}
void BM_CompareDateTimes(benchmark::State& state) {
  compare_pairs(state, date_times());
}

void BM_EqualIntegerDecimal(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        query::values_equal(integers().views[i % 1024], decimals().views[i % 1024]));
    ++i;
  }
}

void BM_EffectiveBooleanValue(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query::effective_boolean_value(decimals().views[i++ % 1024]));
  }
}

// The four kinds are interleaved, so entry i has kind i % 4. An offset of 7 is not a multiple of
// 4, so each comparison pairs two different kinds.
void BM_OrderMixed(benchmark::State& state) {
  std::vector<rdf::TermView> mixed;
  for (int i = 0; i < 256; ++i) {
    mixed.push_back(integers().views[i]);
    mixed.push_back(decimals().views[i]);
    mixed.push_back(strings().views[i]);
    mixed.push_back(date_times().views[i]);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query::order_compare(mixed[i % 1024], mixed[(i + 7) % 1024]));
    ++i;
  }
}

void BM_LessAsBuiltin(benchmark::State& state) {
  query::FunctionContext context;
  // The limit shares the datatype string of the integers, so both arguments are xsd:integer.
  const rdf::TermView limit = rdf::TermView::typed("0", std::string_view(integers().datatype));
  std::size_t i = 0;
  for (auto _ : state) {
    const rdf::TermView args[] = {integers().views[i++ % 1024], limit};
    benchmark::DoNotOptimize(query::call_builtin(query::Operator::Less, args, context));
  }
}

void BM_Regex(benchmark::State& state) {
  // Only the strings "name-1" followed by one or more digits match.
  const rdf::TermView pattern = rdf::TermView::literal("^name-1[0-9]+$");
  query::FunctionContext context;
  std::size_t i = 0;
  for (auto _ : state) {
    const rdf::TermView args[] = {strings().views[i++ % 1024], pattern};
    benchmark::DoNotOptimize(query::call_regex(args, context));
  }
}

void BM_UCase(benchmark::State& state) {
  query::FunctionContext context;
  std::size_t i = 0;
  for (auto _ : state) {
    const rdf::TermView args[] = {strings().views[i++ % 1024]};
    benchmark::DoNotOptimize(query::call_builtin(query::Operator::UCase, args, context));
  }
}

void BM_CastToInteger(benchmark::State& state) {
  const std::string iri = std::string(kXsd) + "integer";
  std::size_t i = 0;
  for (auto _ : state) {
    const rdf::TermView args[] = {decimals().views[i++ % 1024]};
    // The decimal lexical forms are passed to the xsd:integer constructor function by its IRI.
    benchmark::DoNotOptimize(query::call_function_iri(iri, args));
  }
}

BENCHMARK(BM_CompareIntegers);
BENCHMARK(BM_CompareDecimals);
BENCHMARK(BM_CompareStrings);
BENCHMARK(BM_CompareDateTimes);
BENCHMARK(BM_EqualIntegerDecimal);
BENCHMARK(BM_EffectiveBooleanValue);
BENCHMARK(BM_OrderMixed);
BENCHMARK(BM_LessAsBuiltin);
BENCHMARK(BM_Regex);
BENCHMARK(BM_UCase);
BENCHMARK(BM_CastToInteger);

}  // namespace
