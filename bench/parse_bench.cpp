// Parses one RDF file into a dataset with engine::graph::parse_dataset and reports triples per
// second (best of the runs) and the peak memory the parse added, per triple. Run one file per
// process so the peak belongs to that parse alone; bench/parse_bench.py drives it.
// Usage: parse_bench FILE nt|nq|ttl|trig|xml|jsonld [RUNS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "engine/graph/parse.hpp"

namespace {

long peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: parse_bench FILE nt|nq|ttl|trig|xml|jsonld [RUNS]\n";
    return 2;
  }
  const std::map<std::string, rdf::Syntax> syntaxes = {
      {"nt", rdf::Syntax::NTriples}, {"nq", rdf::Syntax::NQuads},  {"ttl", rdf::Syntax::Turtle},
      {"trig", rdf::Syntax::TriG},   {"xml", rdf::Syntax::RdfXml}, {"jsonld", rdf::Syntax::JsonLd}};
  auto syntax = syntaxes.find(argv[2]);
  if (syntax == syntaxes.end()) {
    std::cerr << "unknown syntax " << argv[2] << "\n";
    return 2;
  }
  int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  const long baseline = peak_rss_bytes();

  double best = 1e300;
  std::size_t triples = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    auto dataset = engine::graph::parse_dataset(text, syntax->second, "http://example.org/base");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!dataset) {
      std::cerr << dataset.error().display() << "\n";
      return 1;
    }
    triples = dataset->size();
    best = std::min(best, seconds);
  }
  const long added = peak_rss_bytes() - baseline;
  std::printf(
      "{\"triples\": %zu, \"seconds\": %.4f, \"triples_per_second\": %.0f, "
      "\"bytes_per_triple\": %.1f}\n",
      triples, best, triples / best, static_cast<double>(added) / triples);
  return 0;
}
