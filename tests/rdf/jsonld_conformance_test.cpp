#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "isomorphism.hpp"
#include "rdf/jsonld_reader.hpp"
#include "rdf/reader.hpp"
#include "read_support.hpp"

namespace rdf {
namespace {

namespace fs = std::filesystem;
using testing::QuadCollector;
using testing::read_file;

const fs::path kTests = fs::path(VB_TESTSUITES_DIR) / "json-ld/tests";
constexpr std::string_view kBase = "https://w3c.github.io/json-ld-api/tests/";

// Serves the suite's own documents for their published IRIs; nothing else is reachable.
std::optional<std::string> load_local(std::string_view iri) {
  if (!iri.starts_with(kBase)) return std::nullopt;
  return read_file(kTests / std::string(iri.substr(kBase.size())));
}

// Why a test is outside what the reader implements, or nothing when it is in scope.
std::optional<std::string> outside_scope(const nlohmann::json& option) {
  if (option.value("specVersion", "") == "json-ld-1.0") return "JSON-LD 1.0 only";
  if (option.value("processingMode", "") == "json-ld-1.0") return "needs processing mode 1.0";
  if (option.contains("rdfDirection")) return "non-normative rdfDirection";
  if (option.contains("expandContext")) return "needs the expandContext API option";
  if (option.value("produceGeneralizedRdf", false)) return "generalized RDF is not produced";
  return std::nullopt;
}

// Runs one test; returns an empty string when it passed, else why it failed.
std::string run(const nlohmann::json& test) {
  const std::string input = test["input"];
  auto text = read_file(kTests / input);
  if (!text) return "cannot read " + input;
  const std::string base =
      test.value("option", nlohmann::json::object()).value("base", std::string(kBase) + input);
  ReaderOptions options;
  options.base = base;
  QuadCollector sink;
  auto read = read_jsonld(*text, options, sink, load_local);
  const auto& types = test["@type"];
  if (std::ranges::find(types, "jld:NegativeEvaluationTest") != types.end()) {
    const std::string code = test["expectErrorCode"];
    if (read) return "read without error, expected " + code;
    return read.error().message.starts_with(code) ? ""
                                                  : read.error().message + ", expected " + code;
  }
  if (!read) return read.error().message;
  if (!test.contains("expect")) return "";
  auto expected_text = read_file(kTests / test["expect"].get<std::string>());
  if (!expected_text) return "cannot read the expected result";
  QuadCollector expected;
  if (auto parsed = read_rdf(*expected_text, Syntax::NQuads, {}, expected); !parsed) {
    return "cannot read the expected result: " + parsed.error().message;
  }
  return testing::Isomorphism::equal(sink.quads, expected.quads) ? "" : "graphs differ";
}

TEST(Conformance, JsonLdToRdf) {
  auto manifest_text = read_file(kTests / "toRdf-manifest.jsonld");
  if (!manifest_text) GTEST_SKIP() << "no JSON-LD test suite at " << kTests;
  const auto manifest = nlohmann::json::parse(*manifest_text);
  std::size_t passed = 0, failed = 0, skipped = 0;
  for (const auto& test : manifest["sequence"]) {
    const std::string id = test["@id"];
    if (auto reason = outside_scope(test.value("option", nlohmann::json::object()))) {
      std::cout << "jsonld skipped " << id << ": " << *reason << "\n";
      ++skipped;
      continue;
    }
    if (std::string failure = run(test); failure.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "jsonld " << id << " " << test["name"] << ": " << failure;
    }
  }
  std::cout << "jsonld toRdf: " << passed << " passed, " << failed << " failed, " << skipped
            << " skipped\n";
  EXPECT_EQ(passed + failed + skipped, 467u);
}

}  // namespace
}  // namespace rdf
