// Times the bulk insertion that ends every parse, apart from the reading and interning before
// it: parses one RDF file once, then inserts its quads (in the order the parse gave their ids,
// which is close to document order) into fresh datasets and reports the best of the runs.
// Usage: bulk_load_bench FILE nt|nq|ttl|trig [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graph/parse.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bulk_load_bench FILE nt|nq|ttl|trig [RUNS]\n";
    return 2;
  }
  const std::map<std::string, rdf::Syntax> syntaxes = {{"nt", rdf::Syntax::NTriples},
                                                       {"nq", rdf::Syntax::NQuads},
                                                       {"ttl", rdf::Syntax::Turtle},
                                                       {"trig", rdf::Syntax::TriG}};
  auto syntax = syntaxes.find(argv[2]);
  if (syntax == syntaxes.end()) {
    std::cerr << "unknown syntax " << argv[2] << "\n";
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<rdf::QuadIds> quads;
  {
    auto dataset = engine::graph::parse_dataset(buffer.str(), syntax->second, std::nullopt);
    if (!dataset) {
      std::cerr << dataset.error().display() << "\n";
      return 1;
    }
    quads.reserve(dataset->size());
    dataset->for_each({}, [&](const rdf::QuadIds& q) { quads.push_back(q); });
  }
  // Ids are handed out in order of first appearance, so sorting by the largest id of a quad
  // brings back roughly the order in which the text stated them.
  std::sort(quads.begin(), quads.end(), [](const rdf::QuadIds& a, const rdf::QuadIds& b) {
    return std::max({a.s, a.o}) < std::max({b.s, b.o});
  });

  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    std::vector<rdf::QuadIds> batch = quads;
    rdf::Dataset dataset;
    const auto start = std::chrono::steady_clock::now();
    dataset.insert_all(batch);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("{\"quads\": %zu, \"seconds\": %.4f, \"ns_per_quad\": %.1f}\n", quads.size(), best,
              best * 1e9 / static_cast<double>(quads.size()));
  return 0;
}
