/*
 * Runs the RDF conformance suites for each syntax the reader supports, entry by entry from their
 * manifests. Each manifest is itself read as Turtle into a Dataset, and Manifest pulls each
 * entry's name, type, action and result from it. run reads the action file. It judges negative
 * tests by whether reading fails, syntax tests by whether reading succeeds, and eval tests by
 * comparing with the expected result through Isomorphism. run_suite applies run to every entry,
 * checks the entry and pass counts, and requires each left-out test to still fail with exactly its
 * recorded message.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conformance_suites.hpp"
#include "isomorphism.hpp"
#include "n3_left_out.hpp"
#include "rdf/dataset.hpp"
#include "rdf/reader.hpp"
#include "read_support.hpp"

namespace rdf {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kMf = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";

using testing::QuadCollector;
using testing::read_file;

// Reads a whole text into quads against the given base IRI, and turns a reader failure into its
// message alone.
std::expected<std::vector<Quad>, std::string> read_quads(std::string_view text, Syntax syntax,
                                                         std::string_view base) {
  QuadCollector sink;
  ReaderOptions options;
  options.base = base;
  auto read = read_rdf(text, syntax, options, sink);
  if (!read) return std::unexpected(read.error().message);
  return std::move(sink.quads);
}

// One manifest entry. action and result are local files, while action_iri keeps the IRI the action
// is read against. result stays empty for entries without mf:result.
struct TestCase {
  std::string name;
  std::string type;  // local name of the rdf:type, for example "TestTurtleEval"
  fs::path action;
  std::string action_iri;
  fs::path result;
};

// The manifest's entries with their type, action and result, in list order.
class Manifest {
 public:
  // Each failure sets error and returns before any test is added. The manifest is read with base
  // plus file name, so its relative IRIs resolve under the suite's base, which local_path strips
  // off again.
  Manifest(const fs::path& dir, std::string_view base, std::string_view file) {
    auto text = read_file(dir / file);
    if (!text) {
      error = "cannot read " + (dir / file).string();
      return;
    }
    auto quads = read_quads(*text, Syntax::Turtle, std::string(base) + std::string(file));
    if (!quads) {
      error = quads.error();
      return;
    }
    for (const Quad& q : *quads) dataset_.insert(q.view());
    auto manifest = first_subject(iri(kRdfNs, "type"), iri(kMf, "Manifest"));
    if (!manifest) {
      error = "no mf:Manifest in " + (dir / file).string();
      return;
    }
    for (TermView entry : list(value(*manifest, iri(kMf, "entries")))) {
      TestCase test;
      test.name = std::string(value(entry, iri(kMf, "name")).value);
      std::string_view type = value(entry, iri(kRdfNs, "type")).value;
      // Keeps the text after the last '#' or '/'. With neither, find_last_of gives npos, and npos
      // + 1 wraps to 0, which keeps the whole name.
      test.type = std::string(type.substr(type.find_last_of("#/") + 1));
      test.action_iri = std::string(value(entry, iri(kMf, "action")).value);
      // The action IRI is made relative to the suite's base and joined to its directory; an IRI
      // outside the base is kept whole.
      test.action = dir / local_path(base, test.action_iri);
      std::string_view result = value(entry, iri(kMf, "result")).value;
      if (!result.empty()) test.result = dir / local_path(base, result);
      tests.push_back(std::move(test));
    }
  }

  std::vector<TestCase> tests;
  std::string error;

 private:
  static TermView iri(std::string_view ns, std::string_view local) {
    // The texts live in a static set for the life of the program, because the returned view refers
    // to the stored string. std::set nodes never move, and a repeated name finds its existing
    // entry.
    static std::set<std::string> texts;
    return TermView::iri(*texts.insert(std::string(ns) + std::string(local)).first);
  }
  static std::string local_path(std::string_view base, std::string_view iri) {
    return std::string(iri.starts_with(base) ? iri.substr(base.size()) : iri);
  }
  // Returns the object of an (s, p) quad, or an empty view when either term is unknown or nothing
  // matches. With several objects, the last one visited wins.
  TermView value(TermView s, TermView p) const {
    auto sid = dataset_.find(s);
    auto pid = dataset_.find(p);
    if (!sid || !pid) return {};
    TermView out{};
    dataset_.for_each({.s = *sid, .p = *pid}, [&](const QuadIds& q) { out = dataset_.term(q.o); });
    return out;
  }
  // Returns the subject of some quad with this predicate and object, or nullopt; with several
  // subjects, the last one visited wins.
  std::optional<TermView> first_subject(TermView p, TermView o) const {
    auto pid = dataset_.find(p);
    auto oid = dataset_.find(o);
    if (!pid || !oid) return std::nullopt;
    std::optional<TermView> out;
    dataset_.for_each({.p = *pid, .o = *oid}, [&](const QuadIds& q) { out = dataset_.term(q.s); });
    return out;
  }
  std::vector<TermView> list(TermView head) const {
    std::vector<TermView> items;
    // Follows rdf:first and rdf:rest only while the head is a blank node, so an IRI such as
    // rdf:nil ends the list. The item cap bounds the walk if a list loops back on itself.
    while (head.is_blank() && items.size() < 100000) {
      items.push_back(value(head, iri(kRdfNs, "first")));
      head = value(head, iri(kRdfNs, "rest"));
    }
    return items;
  }
  Dataset dataset_;
};

struct Suite {
  std::string label;
  fs::path dir;
  std::string base;
  Syntax syntax;
  // Tests left out, by action file, each with exactly how it must still fail: the reader's
  // message without its position, or the runner's own verdict. A test left out that passes, or
  // fails in another way, fails the run, so the list stays true.
  std::map<std::string, std::string> ignored;
};

// Expected results in .nt or .nq files are read in that syntax; any other extension is read like
// the action.
Syntax result_syntax(const fs::path& result, Syntax action_syntax) {
  std::string ext = result.extension().string();
  if (ext == ".nt") return Syntax::NTriples;
  if (ext == ".nq") return Syntax::NQuads;
  return action_syntax;
}

// A reader's message without the position in front ("Parser error at line 1 column 2: ...").
std::string without_position(const std::string& message) {
  // Cuts at the first ": ", so a message whose own text contains ": " keeps everything after the
  // position part.
  if (!message.starts_with("Parser error")) return message;
  const auto colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Runs one test; returns an empty string when it passed, else why it failed.
std::string run(const Suite& suite, const TestCase& test) {
  auto text = read_file(test.action);
  if (!text) return "cannot read " + test.action.string();
  auto read = read_quads(*text, suite.syntax, test.action_iri);
  // A type containing "Negative" passes only when reading fails, and the failure message is not
  // compared. A negative test that reads cleanly is reported as "read without error".
  bool negative = test.type.find("Negative") != std::string::npos;
  if (negative) return read ? "read without error" : "";
  if (!read) return without_position(read.error());
  // Positive syntax tests pass on reading alone; only Eval types go on to compare with a result.
  if (test.type.find("Eval") == std::string::npos) return "";
  auto expected_text = read_file(test.result);
  if (!expected_text) return "cannot read " + test.result.string();
  // The result is read against the action's directory IRI plus the result's file name. Example:
  // action .../tests/a.ttl and result a.nt give .../tests/a.nt.
  std::string result_iri = test.action_iri.substr(0, test.action_iri.find_last_of('/') + 1) +
                           test.result.filename().string();
  auto expected = read_quads(*expected_text, result_syntax(test.result, suite.syntax), result_iri);
  if (!expected) return "cannot read the expected result: " + expected.error();
  // Blank node labels differ between the two reads, so the graphs are compared up to isomorphism
  // rather than quad by quad.
  return testing::Isomorphism::equal(*read, *expected) ? "" : "graphs differ";
}

// Runs every test of the suite's manifest; every test fails the run on its own, by name.
void run_suite(const Suite& suite, std::size_t manifest_count, std::size_t expected_passes) {
  VB_REQUIRE_SUITE(suite.dir);
  // N3 suites keep their parser tests in manifest-parser.ttl; every other syntax uses
  // manifest.ttl.
  std::string manifest_file = suite.syntax == Syntax::N3 ? "manifest-parser.ttl" : "manifest.ttl";
  Manifest manifest(suite.dir, suite.base, manifest_file);
  // With no readable manifest there is nothing to run, so the suite stops here.
  ASSERT_TRUE(manifest.error.empty()) << manifest.error;
  EXPECT_EQ(manifest.tests.size(), manifest_count);
  std::set<std::string> seen;
  std::size_t passed = 0;
  for (const TestCase& test : manifest.tests) {
    // Tests are keyed by their path relative to the suite directory with forward slashes, the same
    // form the ignored map uses.
    const std::string file = test.action.lexically_relative(suite.dir).generic_string();
    seen.insert(file);
    const std::string failure = run(suite, test);
    const auto ignored = suite.ignored.find(file);
    if (ignored == suite.ignored.end()) {
      if (failure.empty()) {
        ++passed;
      } else {
        ADD_FAILURE() << suite.label << " " << test.type << " " << file << ": " << failure;
      }
    } else if (failure != ignored->second) {
      ADD_FAILURE() << suite.label << " " << test.type << " " << file
                    << " is left out as failing with \"" << ignored->second << "\" but "
                    << (failure.empty() ? "passes" : "fails with \"" + failure + "\"");
    }
  }
  // A left-out entry that names a file no manifest test reads is reported as well.
  for (const auto& [file, failure] : suite.ignored) {
    if (!seen.contains(file)) ADD_FAILURE() << suite.label << ": no test reads " << file;
  }
  // passed counts only tests that are not left out and that passed.
  EXPECT_EQ(passed, expected_passes) << suite.label;
  std::cout << suite.label << ": " << passed << " passed, " << suite.ignored.size()
            << " left out\n";
}

const fs::path kSuites = VB_TESTSUITES_DIR;
const std::string kRdf11 = "https://w3c.github.io/rdf-tests/rdf/rdf11/";

// Each suite gives its label, directory, base IRI, syntax and left-out tests, then its number of
// manifest entries and its expected passes. When the two numbers are equal, no test may fail.
TEST(Conformance, NTriples) {
  run_suite({"ntriples",
             kSuites / "rdf-tests/rdf/rdf11/rdf-n-triples",
             kRdf11 + "rdf-n-triples/",
             Syntax::NTriples,
             {}},
            70, 70);
}

TEST(Conformance, NQuads) {
  run_suite({"nquads",
             kSuites / "rdf-tests/rdf/rdf11/rdf-n-quads",
             kRdf11 + "rdf-n-quads/",
             Syntax::NQuads,
             {}},
            87, 87);
}

TEST(Conformance, Turtle) {
  run_suite({"turtle",
             kSuites / "rdf-tests/rdf/rdf11/rdf-turtle",
             kRdf11 + "rdf-turtle/",
             Syntax::Turtle,
             {}},
            313, 313);
}

TEST(Conformance, TriG) {
  run_suite(
      {"trig", kSuites / "rdf-tests/rdf/rdf11/rdf-trig", kRdf11 + "rdf-trig/", Syntax::TriG, {}},
      356, 356);
}

// Only N3 leaves tests out. Of its 224 entries, 113 must pass, and each of the rest must fail
// exactly as n3_left_out records.
TEST(Conformance, N3) {
  run_suite({"n3", kSuites / "n3/tests/N3Tests", "https://w3c.github.io/N3/tests/N3Tests/",
             Syntax::N3, n3_left_out()},
            224, 113);
}

TEST(Conformance, RdfXml) {
  run_suite(
      {"rdfxml", kSuites / "rdf-tests/rdf/rdf11/rdf-xml", kRdf11 + "rdf-xml/", Syntax::RdfXml, {}},
      166, 166);
}

}  // namespace
}  // namespace rdf
