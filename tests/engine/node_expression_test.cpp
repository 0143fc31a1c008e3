/*
 * Tests reading SHACL node expressions from a shapes dataset into the structural model, and
 * lowering that model into engine expressions. Each test builds a Fixture from TriG text that also
 * declares two SPARQL functions and compiles them. It then calls NodeExpression::read on one term
 * and, when reading succeeds, may pass the result with a ShapeIndex to NodeExpression::lower. The
 * two show overloads print either tree as compact text, so a whole tree is checked against one
 * expected string. Further tests build very deep chains and widely shared members to check the
 * nesting limit and the bound on re-expanding shared nodes, including on a small stack.
 */
#include "engine/expression/node_expression.hpp"

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/functions/functions.hpp"
#include "graph_fixtures.hpp"
#include "rdf/ntriples_writer.hpp"
#include "small_stack.hpp"

namespace engine {
namespace {

namespace model = shacl_structural_model;
using fixtures::term;
using fixtures::trig;
using model::ExpressionKind;

// Two SHACL functions, so that a node can carry two calls.
constexpr std::string_view kFunctions = R"(
  ex:fn a sh:SPARQLFunction ; sh:select "SELECT ?r { BIND(1 AS ?r) }" .
  ex:other a sh:SPARQLFunction ; sh:select "SELECT ?r { BIND(2 AS ?r) }" .
)";

// Holds the parsed shapes and the functions compiled from them. Both go to read, because a triple
// counts as a call only when its predicate is a compiled function.
struct Fixture {
  rdf::Dataset shapes;
  Functions functions;
};

// The two function declarations come first in the text, so every fixture knows ex:fn and ex:other.
// A failed compile is recorded as a test failure but still yields an empty Functions, so the test
// runs on and fails on its own assertions.
Fixture fixture(std::string_view expressions) {
  rdf::Dataset shapes = trig(std::string(kFunctions) + std::string(expressions));
  auto functions = Functions::compile(shapes, {});
  EXPECT_TRUE(functions) << functions.error().display();
  return {std::move(shapes), functions ? std::move(*functions) : Functions()};
}

// A plain predicate path prints as its bare IRI text; every other path form prints as "complex".
std::string show(const model::ShaclPath& path) {
  if (const auto* p = std::get_if<model::ShaclPath::Predicate>(&path.form)) return p->iri.str();
  return "complex";
}

// Declared ahead because show_all and the show overloads call one another recursively.
std::string show(const model::NodeExpression& e);
std::string show(const NodeExpression& e);

template <typename Expression>
std::string show_all(const std::vector<Expression>& members) {
  std::string text = "(";
  for (const Expression& member : members) {
    // The text is longer than one character once a member follows the opening parenthesis, so
    // commas go only between members and an empty list prints "()".
    if (text.size() > 1) text += ", ";
    text += show(member);
  }
  return text + ")";
}

// A compact text of a structural expression: the forms with their contents.
std::string show(const model::NodeExpression& e) {
  return std::visit(
      [&](const auto& kind) -> std::string {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, ExpressionKind::This>) {
          return "this";
        } else if constexpr (std::is_same_v<K, ExpressionKind::Constant>) {
          return rdf::to_ntriples(e.node);
        } else if constexpr (std::is_same_v<K, ExpressionKind::Path>) {
          // Asserts that no path the reader builds carries an input expression; paths with inputs
          // are only built by hand in the lowering error test.
          EXPECT_FALSE(kind.nodes.has_value());
          return "path " + rdf::to_ntriples(*kind.path_term) + " " + show(kind.path);
        } else if constexpr (std::is_same_v<K, ExpressionKind::FilterShape>) {
          return "filter " + rdf::to_ntriples(kind.shape) + " " + show(*kind.nodes);
        } else if constexpr (std::is_same_v<K, ExpressionKind::Function>) {
          return "call " + kind.function.str() + show_all(kind.arguments);
        } else if constexpr (std::is_same_v<K, ExpressionKind::Union>) {
          return "union" + show_all(kind.members);
        } else {
          // Every kind not matched above prints as an intersection, so a new kind needs its own
          // branch here.
          return "intersection" + show_all(kind.members);
        }
      },
      e.kind.value);
}

TEST(NodeExpressionRead, EveryForm) {
  const Fixture f = fixture(R"(
    _:path sh:path ex:p .
    _:pathWins sh:path ex:p ; sh:union (ex:a) ; sh:filterShape ex:S ; sh:nodes sh:this .
    _:union sh:union (ex:a sh:this _:path "1") .
    _:unionWins sh:union (ex:a) ; sh:intersection (ex:b) ; ex:fn () .
    _:intersection sh:intersection (_:path _:path) .
    _:filter sh:filterShape ex:S ; sh:nodes _:union ; ex:fn () .
    _:call ex:fn (sh:this "x" _:path) ; a ex:Call ; rdfs:comment "a call" ; ex:p ex:q .
    _:noArguments ex:fn () .
    _:empty sh:union () .
  )");
  // Besides one case per form, these cases fix which operator wins when a node has several:
  // _:pathWins shows sh:path beating the rest, _:unionWins shows sh:union beating sh:intersection
  // and a call, and _:filter shows sh:filterShape beating a call. _:call shows that rdf:type,
  // rdfs:comment and other triples beside the call are ignored.
  const std::pair<const char*, std::string> cases[] = {
      {"sh:this", "this"},
      {"ex:a", "<http://example.org/a>"},
      {"\"1\"", "\"1\""},
      {"_:path", "path <http://example.org/p> http://example.org/p"},
      {"_:pathWins", "path <http://example.org/p> http://example.org/p"},
      {"_:union",
       "union(<http://example.org/a>, this, path <http://example.org/p> http://example.org/p, "
       "\"1\")"},
      {"_:unionWins", "union(<http://example.org/a>)"},
      // The same blank node twice is no cycle: each occurrence is read on its own.
      {"_:intersection",
       "intersection(path <http://example.org/p> http://example.org/p, path "
       "<http://example.org/p> http://example.org/p)"},
      {"_:filter",
       "filter <http://example.org/S> union(<http://example.org/a>, this, path "
       "<http://example.org/p> http://example.org/p, \"1\")"},
      {"_:call",
       "call http://example.org/fn(this, \"x\", path <http://example.org/p> "
       "http://example.org/p)"},
      {"_:noArguments", "call http://example.org/fn()"},
      {"_:empty", "union()"},
  };
  for (const auto& [node, expected] : cases) {
    auto read = NodeExpression::read(f.shapes, term(node), f.functions);
    ASSERT_TRUE(read) << node << ": " << read.error().display();
    // The read expression keeps the term it was read from, checked for every case.
    EXPECT_EQ(read->node, term(node));
    EXPECT_EQ(show(*read), expected) << node;
  }
}

TEST(NodeExpressionRead, Errors) {
  const Fixture f = fixture(R"(
    _:selfNodes sh:filterShape ex:S ; sh:nodes _:selfNodes .
    _:loopA sh:union (ex:a _:loopB) .
    _:loopB sh:intersection (_:loopA) .
    _:noNodes sh:filterShape ex:S .
    _:nothing rdfs:comment "no operator" .
    _:twoCalls ex:fn () ; ex:other () .
    _:unknownFunction ex:undeclared () .
    _:twoPaths sh:path ex:p, ex:q .
    _:twoUnions sh:union (ex:a), (ex:b) .
    _:twoNodes sh:filterShape ex:S ; sh:nodes ex:a, ex:b .
    _:literalPath sh:path "p" .
    _:literalList sh:union "a" .
    _:brokenMember sh:union (ex:a [ sh:filterShape ex:S ]) .
    _:brokenArgument ex:fn ( [ sh:path "p" ] ) .
  )");
  struct Case {
    const char* node;
    const char* message;
  };
  // Both a direct self-reference and a two-node loop are caught as cycles. Several values for one
  // operator are refused, naming the node. An error inside a list member or a call argument comes
  // back with the inner message unchanged. Every refusal here is of kind Invalid.
  const Case cases[] = {
      {"_:selfNodes", "Cyclic SHACL node expression"},
      {"_:loopA", "Cyclic SHACL node expression"},
      {"_:noNodes", "sh:filterShape requires sh:nodes"},
      {"_:nothing",
       "Node expression _:nothing requires exactly one known function or expression operator"},
      {"_:twoCalls",
       "Node expression _:twoCalls requires exactly one known function or expression operator"},
      {"_:unknownFunction",
       "Node expression _:unknownFunction requires exactly one known function or expression "
       "operator"},
      {"_:twoPaths", "_:twoPaths has multiple sh:path values"},
      {"_:twoUnions", "_:twoUnions has multiple sh:union values"},
      {"_:twoNodes", "_:twoNodes has multiple sh:nodes values"},
      {"_:literalPath", "Invalid SHACL path \"p\""},
      {"_:literalList", "Expected a shape IRI or blank node, got \"a\""},
      {"_:brokenMember", "sh:filterShape requires sh:nodes"},
      {"_:brokenArgument", "Invalid SHACL path \"p\""},
  };
  for (const Case& c : cases) {
    auto read = NodeExpression::read(f.shapes, term(c.node), f.functions);
    ASSERT_FALSE(read) << c.node;
    EXPECT_EQ(read.error().kind(), Error::Kind::Invalid) << c.node;
    EXPECT_EQ(read.error().message(), c.message) << c.node;
  }
  // Without compiled functions no triple is a call.
  const Fixture calls = fixture("_:call ex:fn () .");
  // The dataset declares ex:fn, but an empty Functions is passed, so the call triple is not
  // recognised.
  EXPECT_EQ(NodeExpression::read(calls.shapes, term("_:call"), Functions()).error().message(),
            "Node expression _:call requires exactly one known function or expression operator");
}

// "nodes" is not a predicate; nested() takes it to mean sh:filterShape ex:S with sh:nodes to the
// next level.
constexpr std::string_view kNestingForms[] = {"nodes", "sh:union", "sh:intersection", "ex:fn"};

// The functions, with a chain of `depth` blank expression nodes from _:e0, level i nesting the
// next through forms[i % forms.size()], the last one nesting sh:this. Loaded in bulk: deep chains
// are large.
Fixture nested(std::span<const std::string_view> forms, int depth) {
  // fixture("") still brings the two declared functions, so ex:fn levels are real calls.
  Fixture f = fixture("");
  rdf::Dataset& shapes = f.shapes;
  const auto id = [&](const rdf::Term& t) { return shapes.intern(t); };
  const auto blank = [&](std::string_view prefix, int i) {
    return id(fixtures::blank(std::string(prefix) + std::to_string(i)));
  };
  // Fixed terms are interned once, outside the loop.
  const rdf::TermId filter_shape = id(term("sh:filterShape")), nodes = id(term("sh:nodes")),
                    shape = id(term("ex:S")), first = id(term("rdf:first")),
                    rest = id(term("rdf:rest")), nil = id(term("rdf:nil"));
  std::vector<rdf::QuadIds> quads;
  for (int i = 0; i < depth; ++i) {
    // Forms repeat in turn: with the four nesting forms, level 5 uses forms[1], sh:union.
    const std::string_view form = forms[i % forms.size()];
    const rdf::TermId node = blank("e", i);
    // Level depth - 1 nests sh:this, so a chain of depth N has N expression nodes plus that final
    // this.
    const rdf::TermId inner = i + 1 < depth ? blank("e", i + 1) : id(term("sh:this"));
    if (form == "nodes") {
      quads.push_back({node, filter_shape, shape, rdf::kDefaultGraph});
      quads.push_back({node, nodes, inner, rdf::kDefaultGraph});
    } else {
      // sh:union, sh:intersection or a call of ex:fn, over a one-member list.
      const rdf::TermId list = blank("l", i);
      quads.push_back({node, id(term(form)), list, rdf::kDefaultGraph});
      quads.push_back({list, first, inner, rdf::kDefaultGraph});
      quads.push_back({list, rest, nil, rdf::kDefaultGraph});
    }
  }
  // All quads are added in one insert_all call instead of triple by triple.
  shapes.insert_all(quads);
  return f;
}

TEST(NodeExpressionRead, NestingLimitIsTheSameForEveryForm) {
  for (const std::string_view& form : kNestingForms) {
    // A one-element span, so every level of the chain uses this same form.
    const std::span<const std::string_view> only(&form, 1);
    const Fixture deepest = nested(only, 256);
    // 256 levels read and 257 are refused for each form, so every form counts as one level towards
    // the same limit.
    EXPECT_TRUE(NodeExpression::read(deepest.shapes, term("_:e0"), deepest.functions)) << form;
    const Fixture too_deep = nested(only, 257);
    auto read = NodeExpression::read(too_deep.shapes, term("_:e0"), too_deep.functions);
    ASSERT_FALSE(read) << form;
    EXPECT_EQ(read.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(read.error().message(), "Node expression nesting limit exceeded") << form;
  }
}

TEST(NodeExpressionRead, DeepNestingEndsInTheErrorOnAnyStack) {
  // 100,000 levels through every form in turn, read on this thread and on a 256 KiB stack as
  // Python may give its threads: the error, never a crash.
  const Fixture chain = nested(kNestingForms, 100000);
  // An optional so the lambda can assign the result; has_value confirms the run finished.
  std::optional<Result<model::NodeExpression>> on_small_stack;
  fixtures::run_on_small_stack(
      [&] { on_small_stack = NodeExpression::read(chain.shapes, term("_:e0"), chain.functions); });
  ASSERT_TRUE(on_small_stack.has_value());
  // Both results, from the normal stack and from the small one, must be the same nesting-limit
  // error.
  for (const auto& read :
       {NodeExpression::read(chain.shapes, term("_:e0"), chain.functions), *on_small_stack}) {
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), Error::Kind::Invalid);
    EXPECT_EQ(read.error().message(), "Node expression nesting limit exceeded");
  }
}

TEST(NodeExpressionLower, WhateverReadsOnAThreadLowersOnIt) {
  // Lowering has no bound of its own: the deepest expression a small stack lets the reader take
  // must lower, and both trees be destroyed, on that same stack.
  const Fixture chain = nested(kNestingForms, 256);
  // ex:S gets index 0 so the filterShape levels of the chain can lower.
  const ShapeIndex index{{term("ex:S"), 0}};
  int deepest = 0;
  fixtures::run_on_small_stack([&] {
    int low = 0, high = 256;  // reading from _:e<start> nests 256 - start levels
    // A binary search for the smallest start that reads on the small stack, giving the deepest
    // readable chain. It assumes a start that reads implies every larger, shallower start reads
    // too. Success keeps high at a start that reads; failure moves low past a start that does not.
    // If all 256 levels read, the search ends with low at 0.
    while (low < high) {
      const int start = (low + high) / 2;
      const rdf::Term node = fixtures::blank("e" + std::to_string(start));
      if (NodeExpression::read(chain.shapes, node, chain.functions)) {
        high = start;
      } else {
        low = start + 1;
      }
    }
    auto read = NodeExpression::read(chain.shapes, fixtures::blank("e" + std::to_string(low)),
                                     chain.functions);
    // If nothing reads, low reaches 256. _:e256 is not in the chain, so it has no operator and
    // reading it fails; deepest stays 0 and the check below fails.
    if (!read) return;
    deepest = 256 - low;
    // lower consumes the read tree, and both trees are destroyed when the lambda returns, still on
    // the small stack.
    EXPECT_TRUE(NodeExpression::lower(std::move(*read), index));
  });
  EXPECT_GT(deepest, 0);
}

TEST(NodeExpressionRead, SharedMembersCannotExplode) {
  // Each level lists the next level's node twice: 60 small nodes stand for 2^60 expressions.
  std::string text;
  // Levels _:s0 to _:s59 each list the next level twice, and _:s60 ends the chain with a path.
  for (int i = 0; i < 60; ++i) {
    const std::string next = "_:s" + std::to_string(i + 1);
    text += "_:s" + std::to_string(i) + " sh:union (" + next + " " + next + ") .\n";
  }
  text += "_:s60 sh:path ex:p .\n";
  const Fixture f = fixture(text);
  auto read = NodeExpression::read(f.shapes, term("_:s0"), f.functions);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), Error::Kind::Invalid);
  // Only the end of the message is checked, since its beginning names the shared node.
  EXPECT_TRUE(read.error().message().ends_with("re-expands to more than 10000 expression nodes"))
      << read.error().message();
}

// Reading every node once is linear whatever the expression's size; only nodes read again count
// towards the bound, a shared node with everything it nests.
TEST(NodeExpressionRead, OnlyNodesReadAgainCountTowardsTheBound) {
  // Builds a list text "( ex:c0 ex:c1 ... )" of count distinct constants.
  const auto constants = [](int count) {
    std::string list = "(";
    for (int i = 0; i < count; ++i) list += " ex:c" + std::to_string(i);
    return list + " )";
  };
  const struct {
    const char* name;
    std::string text;
    // The first case shows that a single reading is not bounded even at 100,000 nodes. In the
    // second, the second reading of _:big re-expands 5,000 constants, under the bound. In the
    // third, it would re-expand 10,001 constants, past the bound.
    std::optional<std::size_t> members;  // of the lowered top union; none when refused
  } cases[] = {
      {"a union of 100,000 constants", "_:top sh:union " + constants(100000) + " .", 100000},
      {"a union of 5,000 constants read twice",
       "_:top sh:union ( _:big _:big ) . _:big sh:union " + constants(5000) + " .", 2},
      {"a union of 10,001 constants read twice",
       "_:top sh:union ( _:big _:big ) . _:big sh:union " + constants(10001) + " .", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = fixture(c.text);
    auto read = NodeExpression::read(f.shapes, term("_:top"), f.functions);
    if (!c.members) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message(),
                "Shared node expression _:big re-expands to more than 10000 expression nodes");
      continue;
    }
    ASSERT_TRUE(read) << read.error().display();
    // An empty ShapeIndex is enough because none of these cases has a filter shape.
    auto lowered = NodeExpression::lower(std::move(*read), {});
    ASSERT_TRUE(lowered) << lowered.error().display();
    const auto* top = std::get_if<NodeExpression::Union>(&lowered->form());
    ASSERT_NE(top, nullptr);
    // In the shared cases the top union has two members, each a whole copy of _:big.
    EXPECT_EQ(top->members.size(), *c.members);
  }
}

// A compact text of an engine expression.
std::string show(const NodeExpression& e) {
  return std::visit(
      [](const auto& form) -> std::string {
        using F = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<F, NodeExpression::FocusNode>) {
          return "focus";
        } else if constexpr (std::is_same_v<F, NodeExpression::Constant>) {
          return rdf::to_ntriples(form.term);
        } else if constexpr (std::is_same_v<F, NodeExpression::Path>) {
          const auto* p = std::get_if<Path::Predicate>(&form.path.form());
          // A plain predicate path prints its IRI in N-Triples, with angle brackets, unlike the
          // structural show; other paths print "complex".
          return "path " + (p ? rdf::to_ntriples(p->iri) : std::string("complex"));
        } else if constexpr (std::is_same_v<F, NodeExpression::FilterShape>) {
          // A filter prints the shape's index number from the ShapeIndex, not its term.
          return "filter #" + std::to_string(form.shape) + " " + show(*form.nodes);
        } else if constexpr (std::is_same_v<F, NodeExpression::Function>) {
          return "call " + form.function + show_all(form.arguments);
        } else if constexpr (std::is_same_v<F, NodeExpression::Union>) {
          return "union" + show_all(form.members);
        } else {
          return "intersection" + show_all(form.members);
        }
      },
      e.form());
}

TEST(NodeExpressionLower, EveryForm) {
  const Fixture f = fixture(R"(
    _:all sh:union (
      sh:this ex:a
      [ sh:path ex:p ]
      [ sh:intersection ( [ sh:filterShape ex:S ; sh:nodes sh:this ] "1" ) ]
      [ ex:fn ( sh:this [ sh:path ( ex:p ex:q ) ] ) ]
    ) .
  )");
  // ex:Other takes index 0 and ex:S index 3, so "#3" below shows the filter is looked up by its
  // shape term, not by its place in the index.
  const ShapeIndex index{{term("ex:Other"), 0}, {term("ex:S"), 3}};
  auto read = NodeExpression::read(f.shapes, term("_:all"), f.functions);
  ASSERT_TRUE(read) << read.error().display();
  auto lowered = NodeExpression::lower(std::move(*read), index);
  ASSERT_TRUE(lowered) << lowered.error().display();
  // sh:this lowers to focus, and the two-step path ( ex:p ex:q ) lowers to a non-predicate path.
  EXPECT_EQ(show(*lowered),
            "union(focus, <http://example.org/a>, path <http://example.org/p>, "
            "intersection(filter #3 focus, \"1\"), call http://example.org/fn(focus, path "
            "complex))");
}

// Builds a structural path expression directly, bypassing the reader.
model::NodeExpression structural(rdf::Term node, ExpressionKind::Path path) {
  return {std::move(node), {std::move(path)}};
}

TEST(NodeExpressionLower, Errors) {
  const model::ShaclPath p{model::ShaclPath::Predicate{*model::Iri::parse("http://example.org/p")}};
  // The path value is the predicate path ex:p. input has no input expression; nested_path takes
  // input as its input, which lowering refuses.
  const model::NodeExpression input = structural(term("_:in"), {term("ex:p"), p, std::nullopt});
  // A path with an input expression; no reader makes one, but the model allows it.
  const model::NodeExpression nested_path =
      structural(term("_:nested"), {term("ex:p"), p, rdf::Box<model::NodeExpression>(input)});
  // Its nodes are nested_path, which fails as Unsupported on its own, so this case shows which of
  // the two checks runs first.
  const model::NodeExpression unknown_filter{
      term("_:f"), {ExpressionKind::FilterShape{term("ex:Unknown"), nested_path}}};
  // The failing nested_path sits inside an intersection inside a union, after a member that lowers
  // fine; its error must reach the top with kind and message unchanged.
  const model::NodeExpression deep_failure{
      term("_:u"),
      {ExpressionKind::Union{
          {input, {term("_:i"), {ExpressionKind::Intersection{{nested_path}}}}}}}};
  struct Case {
    const char* name;
    const model::NodeExpression* expression;
    Error::Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {"nested path", &nested_path, Error::Kind::Unsupported,
       "Nested path inputs are outside vexilo's expression semantics"},
      // The shape is looked up before its nodes are lowered.
      {"unknown filter", &unknown_filter, Error::Kind::Invalid, "Unknown filter shape"},
      {"inside a member", &deep_failure, Error::Kind::Unsupported,
       "Nested path inputs are outside vexilo's expression semantics"},
  };
  const ShapeIndex index{{term("ex:S"), 0}};
  for (const Case& c : cases) {
    auto lowered = NodeExpression::lower(*c.expression, index);
    ASSERT_FALSE(lowered) << c.name;
    EXPECT_EQ(lowered.error().kind(), c.kind) << c.name;
    EXPECT_EQ(lowered.error().message(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace engine
