/*
 * Tests how engine terms become text: IRIs are compacted against namespace prefixes, literals are
 * quoted and escaped, and blank nodes are expanded into bracketed descriptions read from one
 * graph. The static Display::iri_in and Display::inner are called directly for these rules. A
 * Display object, built over a data and a shapes dataset that each have their own namespaces, is
 * used to check which graph describes a blank node and how renderings use up a shared OutputBound.
 * A naive recursive renderer is the reference for a randomized comparison. Other tests cover the
 * depth cap, shared subgraphs and the byte limit.
 */
#include "engine/display/display.hpp"

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph_fixtures.hpp"

namespace engine {
namespace {

using namespace fixtures;

// The namespaces most cases use: ex for the fixtures' example namespace, plus rdf and xsd.
const Namespaces kCommon = {{"ex", std::string(kEx)},
                            {"rdf", std::string(rdf::vocab::kRdf)},
                            {"xsd", std::string(rdf::vocab::kXsd)}};

// An IRI is only compacted when the rest after the namespace is a plain local name. Empty rests,
// slashes, #, ?, percent escapes, spaces and symbols such as the euro sign keep the full bracketed
// IRI. Letters, digits of categories Nd, Nl and No, and _ - . : are accepted. With prefixes a and
// z bound to the same namespace, a is chosen.
TEST(DisplayIri, CompactsWithTheLongestFittingNamespace) {
  struct Case {
    std::string iri;
    Namespaces namespaces;
    std::string expected;
  };
  const Case cases[] = {
      {"http://example.org/a", kCommon, "ex:a"},
      {"http://example.org/", kCommon, "<http://example.org/>"},  // empty rest
      {"http://example.org/a/b", kCommon, "<http://example.org/a/b>"},
      {"http://example.org/a#b", kCommon, "<http://example.org/a#b>"},
      {"http://example.org/a?b", kCommon, "<http://example.org/a?b>"},
      {"http://example.org/a%20", kCommon, "<http://example.org/a%20>"},
      {"http://example.org/a b", kCommon, "<http://example.org/a b>"},
      {"http://example.org/x_y-z.1:2", kCommon, "ex:x_y-z.1:2"},
      {"http://example.org/a/b",
       {{"ex", "http://example.org/"}, {"a", "http://example.org/a/"}},
       "a:b"},
      // A shorter namespace still serves when the longer one's rest does not fit.
      {"http://example.org/a/b#c",
       {{"ex", "http://"}, {"a", "http://example.org/a/"}},
       "<http://example.org/a/b#c>"},
      {"http://example.org/ab",
       {{"long", "http://example.org/a"}, {"ex", "http://example.org/"}},
       "long:b"},
      {"http://example.org/ab",
       {{"z", "http://example.org/"}, {"a", "http://example.org/"}},
       "a:ab"},
      {"http://example.org/ab", {{"", "http://example.org/"}}, ":ab"},
      {"http://example.org/λόγος", kCommon, "ex:λόγος"},
      {"http://example.org/x٣", kCommon, "ex:x٣"},                    // Arabic-Indic digit (Nd)
      {"http://example.org/Ⅻ½", kCommon, "ex:Ⅻ½"},                    // Nl and No
      {"http://example.org/a€", kCommon, "<http://example.org/a€>"},  // a symbol
      {"http://example.org/a", {}, "<http://example.org/a>"},
  };
  // The IRI is streamed with each failure, so the failing row can be named.
  for (const Case& c : cases) {
    EXPECT_EQ(Display::iri_in(c.iri, c.namespaces), c.expected) << c.iri;
  }
}

TEST(DisplayLiteral, QuotesAndShowsTagOrCompactedDatatype) {
  struct Case {
    rdf::Term literal;
    Namespaces namespaces;
    std::string expected;
  };
  const Case cases[] = {
      {literal("plain"), kCommon, R"("plain")"},
      {typed("plain", "xsd:string"), kCommon, R"("plain")"},
      {tagged("chat", "fr"), kCommon, R"("chat"@fr)"},
      {typed("5", "xsd:integer"), kCommon, R"("5"^^xsd:integer)"},
      {typed("5", "xsd:integer"), {}, R"("5"^^<http://www.w3.org/2001/XMLSchema#integer>)"},
      {literal("line\nbreak"), kCommon, R"("line\nbreak")"},
      {literal("\b\t\f\r\"\\"), kCommon, R"("\b\t\f\r\"\\")"},
      {literal(std::string("\x01\x1F\x7F", 3)), kCommon, R"("\u0001\u001F\u007F")"},
      {literal(std::string("\0", 1)), kCommon, R"("\u0000")"},
      {literal("a\xEF\xBF\xBE"
               "b\xEF\xBF\xBF"
               "c\xEF\xBF\xBD"),
       kCommon, "\"a\\uFFFEb\\uFFFFc\xEF\xBF\xBD\""},
      {literal("é"), kCommon, R"("é")"},
  };
  // Literals need no graph lookup, so an empty dataset is enough.
  const rdf::Dataset empty;
  for (const Case& c : cases) {
    EXPECT_EQ(Display::inner(c.literal, empty, rdf::kDefaultGraph, c.namespaces), c.expected);
  }
}

// Renders a term described by the default graph with kCommon prefixes. value() throws if the
// rendering gives no text.
std::string render(const rdf::Dataset& dataset, std::string_view node) {
  return Display::inner(term(node), dataset, rdf::kDefaultGraph, kCommon).value();
}

// Objects are grouped by predicate, and both predicates and objects are sorted by their rendered
// text. Objects that render the same show once, so _:c and _:c2 collapse into one [ rdf:value "1"
// ]. Only the graph passed in is read.
TEST(DisplayBlankNode, WritesSortedDeduplicatedDescription) {
  const rdf::Dataset d = trig(R"(
    _:b ex:q "z", "a" ; ex:p ex:x, _:c, _:c2 .
    _:c rdf:value "1" .
    _:c2 rdf:value "1" .                 # renders like _:c and shows once
    ex:g { _:b ex:q "other graph" . }    # not read
  )");
  EXPECT_EQ(render(d, "_:b"), R"([ ex:p [ rdf:value "1" ], ex:x ; ex:q "a", "z" ])");
  // With no namespaces the predicate stays a full bracketed IRI.
  EXPECT_EQ(Display::inner(blank("c"), d, rdf::kDefaultGraph, {}),
            R"([ <http://www.w3.org/1999/02/22-rdf-syntax-ns#value> "1" ])");
}

// A blank node that is already on the current path renders as [ ... ]. A node with no triples as
// subject renders as [  ], with two spaces, whether or not it occurs as an object.
TEST(DisplayBlankNode, EmptyCyclicAndDeepDescriptions) {
  rdf::Dataset d;
  add(d, "_:self", "ex:p", "_:self");
  add(d, "_:a", "ex:p", "_:b");
  add(d, "_:b", "ex:q", "_:a");
  add(d, "ex:s", "ex:p", "_:object_only");
  for (int i = 0; i < 24; ++i) {
    add(d, "_:n" + std::to_string(i), "ex:next", "_:n" + std::to_string(i + 1));
  }
  // _:self refers to itself, so the first nested level is already elided.
  EXPECT_EQ(render(d, "_:self"), "[ ex:p [ ... ] ]");
  // Two-node cycle: _:a, then _:b, then _:a again, which is elided.
  EXPECT_EQ(render(d, "_:a"), "[ ex:p [ ex:q [ ... ] ] ]");
  EXPECT_EQ(render(d, "_:object_only"), "[  ]");
  EXPECT_EQ(render(d, "_:unknown"), "[  ]");

  // Twenty nested descriptions, then an elided node, which gives a cap of 20 expanded levels.
  std::string chain = "[ ... ]";
  for (int i = 0; i < 20; ++i) chain = "[ ex:next " + chain + " ]";
  EXPECT_EQ(render(d, "_:n0"), chain);  // n0 to n19 expanded, n20 elided
  // _:n4 also shows exactly twenty levels, even though the chain continues, because the depth
  // counts from the start node.
  EXPECT_EQ(render(d, "_:n4"), chain);  // the cap counts from the rendered node
  // From _:n5 the chain has 20 nodes, _:n5 to _:n24. _:n24 has no triples and becomes the
  // innermost [  ], and the 19 nodes before it wrap around it.
  std::string to_end = "[  ]";
  for (int i = 0; i < 19; ++i) to_end = "[ ex:next " + to_end + " ]";
  EXPECT_EQ(render(d, "_:n5"), to_end);  // n5 to n24 all fit
}

// A nested blank node is looked up in the same graph as its parent, so _:c shows its ex:g triple
// and not the default-graph one.
TEST(DisplayBlankNode, NestedNodesAreDescribedFromTheSameGraph) {
  const rdf::Dataset d = trig(R"(
    ex:g { _:b ex:p _:c . _:c ex:q "in g" . }
    _:c ex:q "default" .
  )");
  // value() relies on trig having interned ex:g as a graph name.
  const rdf::TermId g = d.find(iri("ex:g")).value();
  EXPECT_EQ(Display::inner(blank("b"), d, g, kCommon), R"([ ex:p [ ex:q "in g" ] ])");
}

// On the data side, a blank node with default-graph triples is described from there, and otherwise
// from a graph that holds it. _:n, which sits in the inference graph, ex:z, ex:y and a blank-named
// graph, is shown from ex:y. A node in no graph renders as [  ].
TEST(DisplayTerm, ChoosesTheDescribingGraphAndTheSide) {
  const rdf::Dataset data = trig(R"(
    _:d ex:p "default" .
    <urn:vexilo:inference> { _:d ex:p "inferred" . _:n ex:p "inferred" . _:i ex:p "inferred" . }
    ex:z { _:n ex:p "z" . }
    ex:y { _:n ex:p "y" . }
    _:g { _:n ex:p "blank graph" . _:k ex:p "blank graph" . }
  )");
  const rdf::Dataset shapes = trig(R"(_:d ex:p "shape" .)");
  OutputBound output;
  // The shapes namespaces come first and bind sx to the example namespace, and the data namespaces
  // come second. The side passed to term() therefore decides which prefix shows.
  const Display display{{{"sx", std::string(kEx)}}, kCommon, data, shapes, output};
  using Side = Display::Side;
  const auto shown = [&](const rdf::Term& term, Side side) {
    return display.term(term, side).value();
  };
  EXPECT_EQ(shown(blank("d"), Side::Data), R"([ ex:p "default" ])");
  EXPECT_EQ(shown(blank("n"), Side::Data), R"([ ex:p "y" ])");
  EXPECT_EQ(shown(blank("i"), Side::Data), R"([ ex:p "inferred" ])");
  EXPECT_EQ(shown(blank("k"), Side::Data), R"([ ex:p "blank graph" ])");
  // The shapes side reads the shapes dataset and uses the sx prefix, even for the same blank label
  // _:d.
  EXPECT_EQ(shown(blank("d"), Side::Shapes), R"([ sx:p "shape" ])");
  EXPECT_EQ(shown(iri("ex:a"), Side::Shapes), "sx:a");
  EXPECT_EQ(shown(iri("ex:a"), Side::Data), "ex:a");
  EXPECT_EQ(shown(blank("absent"), Side::Data), "[  ]");
}

// The rendering rule applied literally: every blank node is described again wherever it is met.
std::string naive(const rdf::Dataset& d, rdf::TermId id, std::set<rdf::TermId>& on_path) {
  // Non-blank terms go through Display itself, since only the expansion of blank nodes is being
  // compared.
  const rdf::TermView t = d.term(id);
  if (!t.is_blank()) return Display::inner(t, d, rdf::kDefaultGraph, kCommon).value();
  // Elides a repeat on the current path, or a 21st node once 20 are on it, which matches the cap
  // shown in EmptyCyclicAndDeepDescriptions.
  if (on_path.size() > 19 || !on_path.insert(id).second) return "[ ... ]";
  // std::map keeps the predicates sorted by their compacted text, as the display orders them.
  std::map<std::string, std::vector<std::string>> entries;
  d.for_each({.s = id, .g = rdf::kDefaultGraph}, [&](const rdf::QuadIds& q) {
    entries[Display::iri_in(d.term(q.p).value, kCommon)].push_back(naive(d, q.o, on_path));
  });
  // The node is removed on the way out, so a node met again on a sibling branch is expanded anew.
  // This is why this reference can grow exponentially where the display does not.
  on_path.erase(id);
  std::vector<std::string> parts;
  for (auto& [key, values] : entries) {
    // Sorting and removing duplicates here reproduces the "equal values show once" rule for each
    // predicate.
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::string part = key + " ";
    for (std::size_t i = 0; i < values.size(); ++i) part += (i ? ", " : "") + values[i];
    parts.push_back(part);
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? " ; " : "") + parts[i];
  return "[ " + text + " ]";
}

// Random small graphs full of cycles and shared nodes, and long chains with a few shortcuts and
// back links (so the depth cap and cycles meet): the shared descriptions must render exactly as
// the literal rule does.
TEST(DisplayBlankNode, SharedDescriptionsMatchTheLiteralRule) {
  // A fixed seed keeps the 300 rounds reproducible.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // Odd rounds build a 26-node chain with 4 extra edges, so paths pass the depth cap. Even
    // rounds put 12 random edges into 7 nodes to get dense cycles and sharing.
    const bool chain = round % 2 == 1;
    const int nodes = chain ? 26 : 7;
    const int extra = chain ? 4 : 12;
    rdf::Dataset d;
    auto node = [&](int i) { return "_:n" + std::to_string(i); };
    const char* predicates[] = {"ex:p", "ex:q"};
    if (chain) {
      for (int i = 0; i + 1 < nodes; ++i) add(d, node(i), "ex:p", node(i + 1));
    }
    for (int i = 0; i < extra; ++i) {
      add(d, node(random() % nodes), predicates[random() % 2], node(random() % nodes));
    }
    // One literal leaf, so some descriptions end in a value that is not a blank node.
    add(d, node(random() % nodes), "ex:p", "\"leaf\"");
    // Chains are rendered from every fifth node, and small graphs from each node.
    for (int start = 0; start < nodes; start += chain ? 5 : 1) {
      const auto id = d.find(term(node(start)));
      // A node that got no edge was never interned, so it is skipped.
      if (!id) continue;
      std::set<rdf::TermId> on_path;
      ASSERT_EQ(render(d, node(start)), naive(d, *id, on_path)) << "round " << round;
    }
  }
}

// Two nodes a level, each linking to both nodes of the next level: a million paths reach the
// deepest level, yet the text stays small because equal values show once.
TEST(DisplayBlankNode, ManyPathsToTheSameNodesRenderQuickly) {
  rdf::Dataset d;
  // 24 levels is more than the cap of 20, so the text stops with [ ... ] at the twenty-first
  // level.
  constexpr int kLevels = 24;
  for (int level = 0; level + 1 < kLevels; ++level) {
    for (const char* from : {"a", "b"}) {
      for (const char* to : {"a", "b"}) {
        add(d, "_:" + std::string(from) + std::to_string(level), "ex:p",
            "_:" + std::string(to) + std::to_string(level + 1));
      }
    }
  }
  // The a and b nodes of each level render the same, so each ex:p lists one value and the text is
  // a single chain.
  std::string expected = "[ ... ]";
  for (int i = 0; i < 20; ++i) expected = "[ ex:p " + expected + " ]";
  EXPECT_EQ(render(d, "_:a0"), expected);
}

// `_:b0` over `depth` levels, each node linking to the next by three predicates: the text
// repeats the last level 3^depth times.
rdf::Dataset blank_node_dag(int depth) {
  rdf::Dataset d;
  // The three edges differ only in predicate, so nothing is merged, and each level triples the
  // text.
  for (int i = 0; i < depth; ++i) {
    for (const char* p : {"ex:p0", "ex:p1", "ex:p2"}) {
      add(d, "_:b" + std::to_string(i), p, "_:b" + std::to_string(i + 1));
    }
  }
  return d;
}

// A text is given up once it would pass the limit, however far below the top it grows past it:
// a DAG 20 levels deep would take hundreds of gigabytes.
TEST(DisplayBlankNode, ATextLongerThanTheLimitIsGivenUp) {
  const rdf::Dataset small = blank_node_dag(2);
  // The rendering of _:b1: three predicates pointing to _:b2, which has no triples.
  const std::string level = "[ ex:p0 [  ] ; ex:p1 [  ] ; ex:p2 [  ] ]";
  const std::string whole = "[ ex:p0 " + level + " ; ex:p1 " + level + " ; ex:p2 " + level + " ]";
  const rdf::Dataset deep = blank_node_dag(20);
  // max_bytes is inclusive: a text exactly that long is returned, and a limit one byte lower gives
  // nullopt.
  const struct {
    const rdf::Dataset& dataset;
    std::string_view node;
    std::size_t max_bytes;
    std::optional<std::string> text;
  } cases[] = {
      {small, "_:b0", whole.size(), whole},
      {small, "_:b0", whole.size() - 1, std::nullopt},
      {small, "_:b1", level.size() - 1, std::nullopt},
      {small, "_:b0", level.size(), std::nullopt},  // a nested level fits, the whole does not
      {deep, "_:b0", 1'000'000, std::nullopt},
      {small, "\"a literal\"", 11, "\"a literal\""},
      {small, "\"a literal\"", 10, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " within " + std::to_string(c.max_bytes));
    EXPECT_EQ(Display::inner(term(c.node), c.dataset, rdf::kDefaultGraph, kCommon, c.max_bytes),
              c.text);
  }
}

// Renderings count against the call's output bound: once they have used it up, the next one
// fails with the bound's error.
TEST(DisplayTerm, RenderingsCountAgainstTheOutputBound) {
  // The limit fits two renderings of text plus 3 bytes. The third call needs 4 bytes for "ex:a",
  // so it fails even though it is short.
  const rdf::Dataset data = blank_node_dag(2);
  const std::string text = Display::inner(blank("b0"), data, rdf::kDefaultGraph, kCommon).value();
  const std::size_t limit = 2 * text.size() + 3;
  OutputBound output({.text_bytes = limit});
  const Display display{kCommon, kCommon, data, data, output};
  EXPECT_EQ(display.term(blank("b0"), Display::Side::Data).value(), text);
  EXPECT_EQ(display.term(blank("b0"), Display::Side::Shapes).value(), text);
  // The bound's error names the limit in bytes.
  EXPECT_EQ(display.term(iri("ex:a"), Display::Side::Data).error().display(),
            "Validation report too large: its text and warnings would exceed " +
                std::to_string(limit) + " bytes");
}

}  // namespace
}  // namespace engine
