/*
 * Runs the JSON-LD to RDF conformance manifest through read_jsonld and checks each outcome. Tests
 * are taken in manifest order; those in kLeftOut are counted and skipped. For each of the others,
 * run returns an empty string on a pass or a reason otherwise. Negative tests must fail with the
 * expected error code, and positive ones must yield quads isomorphic to the expected N-Quads.
 * Documents the reader fetches are served from disk by load_local, and the totals at the end hold
 * the manifest, the skip list and the pass count against one another.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conformance_suites.hpp"
#include "isomorphism.hpp"
#include "rdf/jsonld_reader.hpp"
#include "rdf/reader.hpp"
#include "read_support.hpp"

namespace rdf {
namespace {

namespace fs = std::filesystem;
using testing::QuadCollector;
using testing::read_file;

// The suite root comes from the VB_TESTSUITES_DIR macro, and VB_REQUIRE_SUITE checks it before any
// test is read.
const fs::path kTests = fs::path(VB_TESTSUITES_DIR) / "json-ld/tests";
// Removed from the front of a fetched IRI to find its local file, and combined with each input's
// name to form that test's default base.
constexpr std::string_view kBase = "https://w3c.github.io/json-ld-api/tests/";

// Serves the suite's own documents for their published IRIs; nothing else is reachable.
std::optional<std::string> load_local(std::string_view iri) {
  // What follows the prefix is taken as a path under the suite root, and read_file's result is
  // passed through unchanged.
  if (!iri.starts_with(kBase)) return std::nullopt;
  return read_file(kTests / std::string(iri.substr(kBase.size())));
}

// The tests left out, by id, with why: each is outside what the reader implements.
const std::map<std::string, std::string_view> kLeftOut = {
    {"#t0118", "JSON-LD 1.0 only (generalized RDF)"},
    {"#tc029", "needs processing mode json-ld-1.0"},
    {"#tdi09", "the non-normative rdfDirection option"},
    {"#tdi10", "the non-normative rdfDirection option"},
    {"#tdi11", "the non-normative rdfDirection option"},
    {"#tdi12", "the non-normative rdfDirection option"},
    {"#te014", "JSON-LD 1.0 only"},
    {"#te026", "JSON-LD 1.0 only"},
    {"#te038", "JSON-LD 1.0 only"},
    {"#te071", "JSON-LD 1.0 only"},
    {"#te075", "needs processing mode json-ld-1.0"},
    {"#te077", "needs the expandContext API option"},
    {"#te115", "JSON-LD 1.0 only"},
    {"#te116", "JSON-LD 1.0 only"},
    {"#tep02", "needs processing mode json-ld-1.0"},
    {"#ter02", "JSON-LD 1.0 only"},
    {"#ter03", "JSON-LD 1.0 only"},
    {"#ter21", "needs processing mode json-ld-1.0"},
    {"#ter24", "JSON-LD 1.0 only"},
    {"#ter32", "JSON-LD 1.0 only"},
    {"#ter42", "needs processing mode json-ld-1.0"},
    {"#tpi01", "needs processing mode json-ld-1.0"},
    {"#tso01", "needs processing mode json-ld-1.0"},
    {"#ttn01", "needs processing mode json-ld-1.0"},
};

// The reader's message is the error code, alone or before ": " and a detail; one code may begin
// another ("invalid value object" and "invalid value object value"), so the code must match whole.
bool has_code(const std::string& message, const std::string& code) {
  // For the code "invalid value object", the message "invalid value object value: x" does not
  // start with "invalid value object: ", so it is not taken as a match.
  return message == code || message.starts_with(code + ": ");
}

// Runs one test; returns an empty string when it passed, else why it failed.
std::string run(const nlohmann::json& test) {
  const std::string input = test["input"];
  auto text = read_file(kTests / input);
  if (!text) return "cannot read " + input;
  // A base set in the test's options wins. Otherwise the base is the input's published IRI, so
  // relative IRIs resolve as they would for the document fetched from there.
  const std::string base =
      test.value("option", nlohmann::json::object()).value("base", std::string(kBase) + input);
  ReaderOptions options;
  options.base = base;
  QuadCollector sink;
  auto read = read_jsonld(*text, options, sink, load_local);
  const auto& types = test["@type"];
  // A negative test passes only when reading fails and the message carries the expected code. A
  // success, or a different code, becomes the failure reason.
  if (std::ranges::find(types, "jld:NegativeEvaluationTest") != types.end()) {
    const std::string code = test["expectErrorCode"];
    if (read) return "read without error, expected " + code;
    return has_code(read.error().message, code) ? "" : read.error().message + ", expected " + code;
  }
  if (!read) return read.error().message;
  // A positive test with no expected output passes as soon as the document reads without error.
  if (!test.contains("expect")) return "";
  auto expected_text = read_file(kTests / test["expect"].get<std::string>());
  if (!expected_text) return "cannot read the expected result";
  QuadCollector expected;
  // The expected file is read by the N-Quads reader with default options. The comparison goes
  // through Isomorphism because blank node labels in the output need not match the file's.
  if (auto parsed = read_rdf(*expected_text, Syntax::NQuads, {}, expected); !parsed) {
    return "cannot read the expected result: " + parsed.error().message;
  }
  return testing::Isomorphism::equal(sink.quads, expected.quads) ? "" : "graphs differ";
}

TEST(Conformance, JsonLdToRdf) {
  VB_REQUIRE_SUITE(kTests / "toRdf-manifest.jsonld");
  auto manifest_text = read_file(kTests / "toRdf-manifest.jsonld");
  ASSERT_TRUE(manifest_text) << "cannot read the JSON-LD manifest";
  const auto manifest = nlohmann::json::parse(*manifest_text);
  std::size_t passed = 0, left_out = 0;
  for (const auto& test : manifest["sequence"]) {
    const std::string id = test["@id"];
    if (kLeftOut.contains(id)) {
      ++left_out;
      continue;
    }
    if (std::string failure = run(test); failure.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "jsonld " << id << " " << test["name"] << ": " << failure;
    }
  }
  std::cout << "jsonld toRdf: " << passed << " passed, " << left_out << " left out\n";
  // There are 24 ids in kLeftOut, and 467 minus 24 is 443, so every test not left out must pass.
  EXPECT_EQ(manifest["sequence"].size(), 467u);
  // left_out counts only ids met in the manifest, so it falls short of the list's size when a
  // listed id is misspelt or absent.
  EXPECT_EQ(left_out, kLeftOut.size()) << "the list names a test the manifest does not have";
  EXPECT_EQ(passed, 443u);
}

}  // namespace
}  // namespace rdf
