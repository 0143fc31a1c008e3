/*
 * Tests parsing of sh:path values into the structural model's ShaclPath and walking the parsed
 * paths over data. Each case writes a TriG graph in which ex:S carries the sh:path and parses that
 * node through Path::parse with a PathChain. The test then compares the model tree, checks the
 * Invalid error message, or wraps the tree with Path::from and compares the values reached from a
 * focus node. Limits are covered too: a nesting depth of 256, a cap on nodes after shared
 * sub-paths expand, and parsing and walking on a small thread stack.
 */
#include "engine/path/path.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/lookups.hpp"
#include "graph_fixtures.hpp"
#include "rdf/ntriples_writer.hpp"
#include "small_stack.hpp"

namespace engine {
namespace {

namespace model = shacl_structural_model;
using fixtures::blank;
using fixtures::term;
using fixtures::trig;

// The sh:path value of ex:S in a shapes graph, parsed.
Result<model::ShaclPath> parse_path_of_s(const rdf::Dataset& shapes) {
  // graph::one gives a Result holding an optional node; both layers must be set, or the fixture
  // lacks ex:S sh:path.
  auto node = graph::one(shapes, term("ex:S"), "path");
  EXPECT_TRUE(node && *node) << "fixture without ex:S sh:path";
  PathChain chain;
  auto parsed = Path::parse(shapes, **node, chain);
  // After a successful parse the chain must be empty again; only a failed parse may leave entries
  // in it.
  EXPECT_TRUE(chain.empty() || !parsed);
  return parsed;
}

Result<model::ShaclPath> parse_path(const std::string& path_turtle) {
  return parse_path_of_s(trig("ex:S sh:path " + path_turtle + " ."));
}

// A predicate path for an IRI in the ex: namespace; the dereference needs the IRI to parse.
model::ShaclPath pred(const char* local) {
  return {model::ShaclPath::Predicate{*model::Iri::parse(std::string(fixtures::kEx) + local)}};
}
template <typename Form>
model::ShaclPath boxed(model::ShaclPath inner) {
  return {Form{rdf::Box<model::ShaclPath>(std::move(inner))}};
}

TEST(PathParse, EveryForm) {
  using P = model::ShaclPath;
  // rdf:nil is an IRI, so it parses as a predicate path and not as an empty list; the last case
  // nests forms inside a sequence that sits inside a zero-or-more form.
  const std::pair<std::string, model::ShaclPath> cases[] = {
      {"ex:p", pred("p")},
      {"rdf:nil",
       {P::Predicate{*model::Iri::parse("http://www.w3.org/1999/02/22-rdf-syntax-ns#nil")}}},
      {"(ex:p ex:q)", {P::Sequence{{pred("p"), pred("q")}}}},
      {"[ sh:alternativePath (ex:p ex:q ex:r) ]",
       {P::Alternative{{pred("p"), pred("q"), pred("r")}}}},
      {"[ sh:inversePath ex:p ]", boxed<P::Inverse>(pred("p"))},
      {"[ sh:zeroOrMorePath ex:p ]", boxed<P::ZeroOrMore>(pred("p"))},
      {"[ sh:oneOrMorePath ex:p ]", boxed<P::OneOrMore>(pred("p"))},
      {"[ sh:zeroOrOnePath ex:p ]", boxed<P::ZeroOrOne>(pred("p"))},
      {"([ sh:inversePath ex:p ] [ sh:zeroOrMorePath (ex:q [ sh:inversePath ex:r ]) ])",
       {P::Sequence{
           {boxed<P::Inverse>(pred("p")),
            boxed<P::ZeroOrMore>({P::Sequence{{pred("q"), boxed<P::Inverse>(pred("r"))}}})}}}},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = parse_path(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, expected) << text;
  }
}

TEST(PathParse, SpecialNodes) {
  // An IRI is always a predicate, list cell or not; a blank node with rdf:first is a sequence
  // whatever else it carries; two alternatives may share a sub-path node.
  auto iri_cell =
      parse_path_of_s(trig("ex:S sh:path ex:cell . ex:cell rdf:first ex:p ; rdf:rest rdf:nil ."));
  ASSERT_TRUE(iri_cell);
  EXPECT_EQ(*iri_cell, pred("cell"));
  // The first cell also carries sh:inversePath, yet the result is the two-member sequence and not
  // the exactly-one-form error.
  auto list_with_form = parse_path_of_s(
      trig("ex:S sh:path _:l . _:l rdf:first ex:p ; rdf:rest (ex:q) ; sh:inversePath ex:r ."));
  ASSERT_TRUE(list_with_form) << list_with_form.error().display();
  EXPECT_EQ(*list_with_form,
            (model::ShaclPath{model::ShaclPath::Sequence{{pred("p"), pred("q")}}}));
  // _:shared is reached twice under one alternative; sharing a node is not a cycle, so the parse
  // must succeed.
  auto shared = parse_path_of_s(
      trig("ex:S sh:path [ sh:alternativePath (_:shared [ sh:inversePath _:shared ]) ] .\n"
           "_:shared sh:zeroOrMorePath ex:p ."));
  ASSERT_TRUE(shared) << shared.error().display();
}

// A chain of depth blank nodes, each the sh:inversePath of the one before.
std::string nested_inverses(int depth) {
  std::string text = "ex:S sh:path _:n1 .\n";
  // With depth 3 this writes _:n1 inverse _:n2 and _:n2 inverse _:n3, and the closing line adds
  // _:n3 inverse ex:p: three nested Inverse forms around the predicate.
  for (int i = 1; i < depth; ++i) {
    text += "_:n" + std::to_string(i) + " sh:inversePath _:n" + std::to_string(i + 1) + " .\n";
  }
  text += "_:n" + std::to_string(depth) + " sh:inversePath ex:p .\n";
  return text;
}

TEST(PathParse, NestingLimit) {
  // 256 nested forms are the deepest accepted, and one more gives the nesting error.
  EXPECT_TRUE(parse_path_of_s(trig(nested_inverses(256))));
  auto too_deep = parse_path_of_s(trig(nested_inverses(257)));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message(), "Path nesting limit exceeded");
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_FALSE(parse_path_of_s(trig(nested_inverses(20000))));
}

TEST(PathParse, SmallThreadStacksEndInTheNestingError) {
  // On a 256 KiB stack the depth limit may not fit: the parse then stops early with the same
  // error, never with a crash.
  const rdf::Dataset deepest = trig(nested_inverses(256));
  const rdf::Dataset deep = trig(nested_inverses(20000));
  std::optional<Result<model::ShaclPath>> within_limit, beyond;
  // The results leave the small-stack thread through the optionals; the assertion below checks
  // that both were set.
  fixtures::run_on_small_stack([&] {
    within_limit = parse_path_of_s(deepest);
    beyond = parse_path_of_s(deep);
  });
  ASSERT_TRUE(within_limit && beyond);
  // At depth 256 the parse may succeed or fail here; only the kind of failure is fixed.
  if (!*within_limit) {
    EXPECT_EQ(within_limit->error().message(), "Path nesting limit exceeded");
  }
  ASSERT_FALSE(*beyond);
  EXPECT_EQ(beyond->error().message(), "Path nesting limit exceeded");
}

// A path parsed on a large stack may be walked on any thread; the nesting limit keeps the walk's
// recursion within a small thread's stack.
TEST(PathWalk, TheDeepestPathWalksOnASmallStack) {
  // The 256 inverses cancel in pairs, so the path walks ex:p forward and ex:a reaches ex:b.
  const rdf::Dataset data = trig(nested_inverses(256) + "ex:a ex:p ex:b .");
  auto parsed = parse_path_of_s(data);
  ASSERT_TRUE(parsed);
  const Path path = Path::from(std::move(*parsed));
  std::vector<rdf::Term> values;
  // The walk itself runs on the small stack, though the parse above ran on the test's own thread.
  fixtures::run_on_small_stack([&] { values = path.values(data, term("ex:a")); });
  EXPECT_EQ(values, std::vector<rdf::Term>{term("ex:b")});
}

// Alternatives whose two members are the same node one level down: a few dozen triples that
// stand for a tree of 2^depth paths.
std::string shared_alternatives(int depth) {
  // With depth 3: _:a1 alternates (_:a2 _:a2), _:a2 alternates (_:a3 _:a3), and _:a3 alternates
  // (ex:p ex:q), so the expanded tree has 2·2·2 = 8 predicate leaves.
  std::string text = "ex:S sh:path _:a1 .\n";
  for (int i = 1; i < depth; ++i) {
    text += "_:a" + std::to_string(i) + " sh:alternativePath (_:a" + std::to_string(i + 1) +
            " _:a" + std::to_string(i + 1) + ") .\n";
  }
  text += "_:a" + std::to_string(depth) + " sh:alternativePath (ex:p ex:q) .\n";
  return text;
}

TEST(PathParse, SharedMembersCannotExplode) {
  // Depth 10 expands to about a thousand leaves plus as many alternatives, within the cap; depth
  // 60 would mean 2^60 leaves and must fail on the count.
  EXPECT_TRUE(parse_path_of_s(trig(shared_alternatives(10))));
  auto exploding = parse_path_of_s(trig(shared_alternatives(60)));
  ASSERT_FALSE(exploding);
  EXPECT_TRUE(exploding.error().message().ends_with("expands to more than 10000 path nodes"))
      << exploding.error().message();
}

TEST(PathParse, BadPaths) {
  // An extra non-path triple, two forms, or no form on a blank node all give the same message,
  // while a repeated value of one form gets its own. A one-member list is refused. A list cell
  // whose rdf:first is the cell itself counts as a cyclic path, while a list whose rdf:rest loops
  // back counts as a cyclic list.
  const std::pair<const char*, const char*> cases[] = {
      {R"(ex:S sh:path "p" .)", R"(Invalid SHACL path "p")"},
      {"ex:S sh:path _:b . _:b sh:inversePath ex:p ; rdfs:comment \"c\" .",
       "Path _:b must have exactly one path form"},
      {"ex:S sh:path _:b . _:b sh:inversePath ex:p ; sh:zeroOrMorePath ex:p .",
       "Path _:b must have exactly one path form"},
      {"ex:S sh:path _:b . _:b rdfs:comment \"c\" .", "Path _:b must have exactly one path form"},
      {"ex:S sh:path _:b . _:b sh:inversePath ex:p, ex:q .",
       "_:b has multiple sh:inversePath values"},
      {"ex:S sh:path (ex:p) .", "Sequence/alternative path needs at least two members"},
      {"ex:S sh:path [ sh:alternativePath (ex:p) ] .",
       "Sequence/alternative path needs at least two members"},
      {"ex:S sh:path [ sh:alternativePath ex:p ] .",
       "Malformed RDF list at <http://example.org/p>"},
      {"ex:S sh:path _:c . _:c sh:inversePath _:c .", "Cyclic path definition at _:c"},
      {"ex:S sh:path _:c . _:c sh:oneOrMorePath [ sh:inversePath _:c ] .",
       "Cyclic path definition at _:c"},
      {"ex:S sh:path _:l . _:l rdf:first _:l ; rdf:rest (ex:p) .", "Cyclic path definition at _:l"},
      {"ex:S sh:path _:a . _:a sh:alternativePath _:l . _:l rdf:first ex:p ; rdf:rest _:l .",
       "Cyclic RDF list at _:l"},
      {"ex:S sh:path ([ sh:inversePath \"x\" ] ex:p) .", R"(Invalid SHACL path "x")"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parse_path_of_s(trig(text));
    ASSERT_FALSE(parsed) << text;
    // Every refusal here is of kind Invalid.
    EXPECT_EQ(parsed.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(parsed.error().message(), message) << text;
  }
  // The readers refuse such an IRI, so it is put into the graph directly.
  rdf::Dataset shapes;
  // The IRI with a space reaches Path::parse as a predicate, and its IRI check fails with a
  // message prefixed "Path predicate: ".
  shapes.insert(rdf::QuadView{term("ex:S"), term("sh:path"),
                              rdf::TermView::iri("http://example.org/a b"), std::nullopt});
  auto bad_iri = parse_path_of_s(shapes);
  ASSERT_FALSE(bad_iri);
  EXPECT_TRUE(bad_iri.error().message().starts_with("Path predicate: "))
      << bad_iri.error().message();
}

// ex:a, ex:b and ex:c form an ex:p cycle. ex:d leads to ex:e in the default graph, and ex:e's own
// ex:p edge exists only in the named graph ex:G.
const char* kData = R"(
  ex:a ex:p ex:b . ex:b ex:p ex:c . ex:c ex:p ex:a .
  ex:a ex:q "lit" . ex:b ex:q _:x . ex:c ex:q ex:d .
  ex:d ex:p ex:e .
  ex:G { ex:e ex:p ex:f . }
)";

TEST(PathWalk, ValueNodesSortedByText) {
  rdf::Dataset data = trig(kData);
  const rdf::Term lit = rdf::Term::literal("lit");
  struct Case {
    const char* path;
    rdf::Term focus;
    std::vector<rdf::Term> values;
  };
  // Worked cases: (ex:p ex:q) from ex:a goes to ex:b, then to its ex:q value _:x. oneOrMore ex:p
  // from ex:a goes round the cycle back to ex:a. zeroOrMore from a literal gives only the literal.
  // Inverse ex:q from "lit" gives ex:a.
  const Case cases[] = {
      {"ex:p", term("ex:a"), {term("ex:b")}},
      {"ex:p", term("ex:e"), {}},  // the named graph is not walked
      {"[ sh:inversePath ex:p ]", term("ex:b"), {term("ex:a")}},
      {"[ sh:inversePath [ sh:inversePath ex:p ] ]", term("ex:a"), {term("ex:b")}},
      {"(ex:p ex:q)", term("ex:a"), {blank("x")}},
      {"[ sh:inversePath (ex:p ex:q) ]", blank("x"), {term("ex:a")}},
      {"[ sh:inversePath (ex:p ex:q) ]", term("ex:d"), {term("ex:b")}},
      {"[ sh:alternativePath (ex:q ex:p (ex:p ex:q)) ]",
       term("ex:a"),
       {lit, term("ex:b"), blank("x")}},
      {"[ sh:zeroOrMorePath ex:p ]", term("ex:d"), {term("ex:d"), term("ex:e")}},
      {"[ sh:oneOrMorePath ex:p ]", term("ex:d"), {term("ex:e")}},
      {"[ sh:oneOrMorePath ex:p ]", term("ex:a"), {term("ex:a"), term("ex:b"), term("ex:c")}},
      {"[ sh:zeroOrOnePath ex:p ]", term("ex:a"), {term("ex:a"), term("ex:b")}},
      {"[ sh:zeroOrMorePath ex:p ]", lit, {lit}},
      {"[ sh:oneOrMorePath ex:p ]", lit, {}},
      {"ex:q", lit, {}},
      {"[ sh:inversePath ex:q ]", lit, {term("ex:a")}},
      {"([ sh:zeroOrMorePath ex:p ] ex:q)", term("ex:a"), {lit, term("ex:d"), blank("x")}},
      {"[ sh:inversePath ([ sh:oneOrMorePath ex:p ] ex:q) ]",
       term("ex:d"),
       {term("ex:a"), term("ex:b"), term("ex:c")}},
      // A focus the data does not hold reaches itself through zero-length paths only.
      {"[ sh:zeroOrMorePath ex:p ]", term("ex:absent"), {term("ex:absent")}},
      {"([ sh:zeroOrOnePath ex:p ] [ sh:alternativePath (ex:q [ sh:zeroOrMorePath ex:q ]) ])",
       term("ex:absent"),
       {term("ex:absent")}},
      {"[ sh:oneOrMorePath ex:p ]", term("ex:absent"), {}},
      {"ex:unused", term("ex:a"), {}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_path(c.path);
    ASSERT_TRUE(parsed) << c.path << ": " << parsed.error().display();
    Path path = Path::from(std::move(*parsed));
    // The expected lists are in the walk's order: literals first, then IRIs, then blank nodes, as
    // with "lit", ex:b, _:x.
    EXPECT_EQ(path.values(data, c.focus), c.values)
        << c.path << " from " << rdf::to_ntriples(c.focus);
  }
}

TEST(PathWalk, ExplicitStringLiteralSortsAsThePlainText) {
  rdf::Dataset data = trig(R"(ex:a ex:p "a"@en, "a", "c"^^xsd:integer .)");
  const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
  // Only store snapshots hold the explicit form; the readers give the simple one.
  data.insert(rdf::QuadView{term("ex:a"), term("ex:p"), rdf::TermView::typed("b", xsd + "string"),
                            std::nullopt});
  auto parsed = parse_path("ex:p");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(Path::from(std::move(*parsed)).values(data, term("ex:a")),
            (std::vector<rdf::Term>{rdf::Term::literal("a"), rdf::Term::tagged("a", "en"),
                                    rdf::Term::typed("b", xsd + "string"),
                                    rdf::Term::typed("c", xsd + "integer")}));
}

TEST(PathWalk, LongChainsNeedNoDeepStack) {
  std::string text;
  const int length = 100000;
  for (int i = 0; i < length; ++i) {
    text += "ex:n" + std::to_string(i) + " ex:p ex:n" + std::to_string(i + 1) + " .\n";
  }
  rdf::Dataset data = trig(text);
  auto parsed = parse_path("[ sh:oneOrMorePath ex:p ]");
  ASSERT_TRUE(parsed);
  // 100000 ex:p hops from ex:n0 reach ex:n1 through ex:n100000, exactly length values, without a
  // stack frame per hop.
  EXPECT_EQ(Path::from(std::move(*parsed)).values(data, term("ex:n0")).size(),
            static_cast<std::size_t>(length));
}

}  // namespace
}  // namespace engine
