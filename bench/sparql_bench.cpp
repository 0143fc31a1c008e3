// Runs SPARQL queries over one N-Triples file and reports, per query, the number of results and
// the median and the minimum time of the runs, as one JSON line each; bench/sparql_bench.py drives
// it and runs the same queries with pyoxigraph. A query with bindings is prepared once and run
// once per bound term (the per-node pattern of SHACL constraints); its time is the mean of one
// run. Under callgrind started with --instr-atstart=no only the query runs are measured, one
// dump per query.
// Usage: sparql_bench DATA.nt QUERIES.json [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "engine/graph/parse.hpp"
#include "query/parser.hpp"
#include "query/prepared_query.hpp"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Pulls every result; the count shows that both engines agree.
std::size_t consume(query::QueryResults& results) {
  std::size_t count = 0;
  if (auto* solutions = std::get_if<query::Solutions>(&results)) {
    while (auto item = solutions->next()) count += item->has_value();
  } else if (auto* triples = std::get_if<query::Triples>(&results)) {
    while (auto item = triples->next()) count += item->has_value();
  } else {
    count = std::get<bool>(results) ? 1 : 0;
  }
  return count;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: sparql_bench DATA.nt QUERIES.json [RUNS]\n";
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  auto dataset = engine::graph::parse_dataset(read_file(argv[1]), rdf::Syntax::NTriples, {});
  if (!dataset) {
    std::cerr << dataset.error().display() << "\n";
    return 1;
  }
  const auto queries = nlohmann::json::parse(read_file(argv[2]));
  for (const auto& entry : queries) {
    const std::string name = entry.at("name");
    auto parsed = query::parse_query(entry.at("query").get<std::string>());
    if (!parsed) {
      std::cerr << name << ": " << parsed.error().message << "\n";
      return 1;
    }
    const query::PreparedQuery prepared(std::move(*parsed));
    std::vector<double> times;
    std::size_t count = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      count = 0;
      if (entry.contains("bind")) {
        const std::string variable = entry.at("variable");
        for (const auto& iri : entry.at("bind")) {
          query::PreparedQuery copy = prepared;
          copy.bind({variable}, rdf::Term::iri(iri.get<std::string>()));
          auto results = copy.execute(*dataset);
          if (results) count += consume(*results);
        }
        times.push_back(seconds_since(start) / static_cast<double>(entry.at("bind").size()));
      } else {
        auto results = prepared.execute(*dataset);
        if (!results) {
          std::cerr << name << ": " << results.error().display() << "\n";
          return 1;
        }
        count = consume(*results);
        times.push_back(seconds_since(start));
      }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::ranges::sort(times);
    std::printf("{\"name\": \"%s\", \"results\": %zu, \"seconds\": %.9f, \"best\": %.9f}\n",
                name.c_str(), count, times[times.size() / 2], times.front());
    std::fflush(stdout);
  }
  return 0;
}
