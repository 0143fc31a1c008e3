#include <gtest/gtest.h>

#include "parse_helpers.hpp"

namespace query {
namespace {

using testing::algebra;

TEST(AlgebraTranslation, OptionalFiltersBecomeTheLeftJoinCondition) {
  // A FILTER directly inside OPTIONAL becomes the leftjoin's condition rather than a filter node,
  // so it can compare ?v with ?o from the left side.
  EXPECT_EQ(algebra("SELECT * { ?s :p ?o OPTIONAL { ?o :q ?v FILTER(?v > ?o) } }"),
            R"((project (?s ?o ?v)
  (leftjoin
    (bgp (?s <http://ex/p> ?o))
    (bgp (?o <http://ex/q> ?v)) (> ?v ?o))))");
}

TEST(AlgebraTranslation, FilterOfANestedGroupStaysInsideTheOptional) {
  // One more pair of braces makes the filter part of the inner group, so it wraps the right
  // operand instead.
  EXPECT_EQ(algebra("SELECT * { ?s :p ?o OPTIONAL { { ?o :q ?v FILTER(?v > ?o) } } }"),
            R"((project (?s ?o ?v)
  (leftjoin
    (bgp (?s <http://ex/p> ?o))
    (filter (> ?v ?o)
      (bgp (?o <http://ex/q> ?v))))))");
}

TEST(AlgebraTranslation, FiltersCoverTheWholeGroupWhereverTheyStand) {
  // Both filters are joined with && in source order and wrap the whole group, leftjoin included,
  // even though the first stands before any pattern.
  EXPECT_EQ(
      algebra("SELECT ?s { FILTER(?o > 1) ?s :p ?o OPTIONAL { ?o :q ?v } FILTER(bound(?v)) }"),
      R"((project (?s)
  (filter (&& (> ?o 1) (bound ?v))
    (leftjoin
      (bgp (?s <http://ex/p> ?o))
      (bgp (?o <http://ex/q> ?v))))))");
}

TEST(AlgebraTranslation, BindExtendsTheGroupSoFar) {
  // The BIND wraps everything before it in an extend, and the triple after it is joined on.
  EXPECT_EQ(algebra("SELECT * { ?s :p ?o BIND(?o + 1 AS ?n) ?s :q ?n }"),
            R"((project (?s ?o ?n)
  (join
    (extend (?n (+ ?o 1))
      (bgp (?s <http://ex/p> ?o)))
    (bgp (?s <http://ex/q> ?n)))))");
}

TEST(AlgebraTranslation, BindOfAVariableAlreadyInScopeIsRefused) {
  // The variable counts as in scope whether a triple, a nested group, a union branch or an
  // optional binds it.
  for (const char* text : {
           "SELECT * { ?s :p ?o BIND(1 AS ?o) }",
           "SELECT * { { ?s :p ?o } BIND(1 AS ?o) }",
           "SELECT * { { ?s :p ?o } UNION { ?s :q ?z } BIND(1 AS ?z) }",
           "SELECT * { ?s :p ?o OPTIONAL { ?s :q ?z } BIND(1 AS ?z) }",
       }) {
    EXPECT_NE(algebra(text).find("is assigned by BIND but is already in scope"), std::string::npos)
        << text;
  }
  // A BIND may come before the pattern that uses its variable, and inside a nested group.
  EXPECT_EQ(algebra("SELECT ?o { BIND(1 AS ?o) ?s :p ?o }"), R"((project (?o)
  (join
    (extend (?o 1)
      (bgp))
    (bgp (?s <http://ex/p> ?o)))))");
  // The ?x bound by the outer triple is not in scope inside the nested group, so this BIND is
  // allowed and extends an empty bgp.
  EXPECT_EQ(algebra("SELECT ?o { ?s :p ?x { BIND(1 AS ?x) } }"), R"((project (?o)
  (join
    (bgp (?s <http://ex/p> ?x))
    (extend (?x 1)
      (bgp)))))");
}

TEST(AlgebraTranslation, NestedGroupsJoinAndEmptyGroupsVanish) {
  // The empty group vanishes, the doubly braced one unwraps to its bgp, and joins nest to the left
  // in source order.
  EXPECT_EQ(algebra("SELECT * { { ?s :p ?o } {} { { ?s :q ?r } } . ?s :r ?t }"),
            R"((project (?s ?o ?r ?t)
  (join
    (join
      (bgp (?s <http://ex/p> ?o))
      (bgp (?s <http://ex/q> ?r)))
    (bgp (?s <http://ex/r> ?t)))))");
  // With nothing in any group only the empty bgp remains, printed without the ask form.
  EXPECT_EQ(algebra("ASK { { { } } }"), "(bgp)");
}

TEST(AlgebraTranslation, UnionMinusGraphServiceAndLateral) {
  // Each operator takes the group so far as its left side: the unions nest left, MINUS subtracts
  // from them, GRAPH and SERVICE are joined on, and LATERAL takes everything before it. The
  // sub-select's LIMIT 1 becomes slice 0 1.
  EXPECT_EQ(
      algebra("SELECT * { { ?s :p ?o } UNION { ?s :q ?o } UNION { ?s :r ?o } "
              "MINUS { ?s :x ?o } GRAPH ?g { ?s :y ?z } SERVICE SILENT <http://s/> { ?a ?b ?c } "
              "LATERAL { SELECT ?w { ?s :w ?w } LIMIT 1 } }"),
      R"((project (?s ?o ?g ?z ?a ?b ?c ?w)
  (lateral
    (join
      (join
        (minus
          (union
            (union
              (bgp (?s <http://ex/p> ?o))
              (bgp (?s <http://ex/q> ?o)))
            (bgp (?s <http://ex/r> ?o)))
          (bgp (?s <http://ex/x> ?o)))
        (graph ?g
          (bgp (?s <http://ex/y> ?z))))
      (service silent <http://s/>
        (bgp (?a ?b ?c))))
    (slice 0 1
      (project (?w)
        (bgp (?s <http://ex/w> ?w)))))))");
}

TEST(AlgebraTranslation, AggregatesWithHavingAndProjectedExpressions) {
  // Each aggregate occurrence gets its own variable, select list first: SUM(?o) is ?.agg0,
  // COUNT(*) is ?.agg1, and the HAVING's SUM(?o) is a separate ?.agg2. HAVING filters the group,
  // select expressions extend in turn, and slice prints the offset first (2 5).
  EXPECT_EQ(algebra("SELECT ?s (SUM(?o) * 2 AS ?t) (COUNT(*) AS ?n) { ?s :p ?o } GROUP BY ?s "
                    "HAVING (SUM(?o) > 10) ORDER BY DESC(?t) LIMIT 5 OFFSET 2"),
            R"((slice 2 5
  (project (?s ?t ?n)
    (order ((desc ?t))
      (extend (?n ?.agg1)
        (extend (?t (* ?.agg0 2))
          (filter (> ?.agg2 10)
            (group (?s) ((?.agg0 (sum ?o)) (?.agg1 (count)) (?.agg2 (sum ?o)))
              (bgp (?s <http://ex/p> ?o))))))))))");
}

TEST(AlgebraTranslation, GroupByExpressionsAndImplicitGroup) {
  // A named GROUP BY expression is computed by an extend below the group and keyed by its
  // variable. An unnamed one stays an expression in the key list.
  EXPECT_EQ(algebra("SELECT ?k (GROUP_CONCAT(DISTINCT ?o; SEPARATOR=\", \") AS ?all) { ?s :p ?o } "
                    "GROUP BY (STR(?s) AS ?k) (LANG(?o))"),
            R"((project (?k ?all)
  (extend (?all ?.agg0)
    (group (?k (lang ?o)) ((?.agg0 (group_concat distinct ?o ", ")))
      (extend (?k (str ?s))
        (bgp (?s <http://ex/p> ?o)))))))");
  // An aggregate without GROUP BY groups everything under an empty key list.
  EXPECT_EQ(algebra("SELECT (AVG(DISTINCT ?o) AS ?a) { ?s :p ?o }"), R"((project (?a)
  (extend (?a ?.agg0)
    (group () ((?.agg0 (avg distinct ?o)))
      (bgp (?s <http://ex/p> ?o))))))");
}

TEST(AlgebraTranslation, GroupedQueriesProjectOnlyKeysAggregatesAndBoundVariables) {
  for (const char* text : {
           "SELECT ?o { ?s :p ?o } GROUP BY ?s",
           "SELECT ?o (COUNT(*) AS ?n) { ?s :p ?o }",
           "SELECT (?o + 1 AS ?x) { ?s :p ?o } GROUP BY ?s",
           "SELECT ?o { ?s :p ?o } GROUP BY (?o + 1)",
       }) {
    // A variable may stand outside an aggregate only as a plain GROUP BY key; grouping by an
    // expression over ?o does not free ?o.
    EXPECT_NE(algebra(text).find("neither grouped nor aggregated"), std::string::npos) << text;
  }
  EXPECT_EQ(algebra("SELECT * { ?s :p ?o } GROUP BY ?s"),
            "error: Parser error at line 1 column 1: SELECT * is not allowed in a grouped query");
  ParseOptions options;
  // A variable named in bound_variables may be projected from a grouped query without being a key.
  options.bound_variables = {"this"};
  EXPECT_EQ(algebra("SELECT ?this (COUNT(*) AS ?n) { ?this :p ?o }", options),
            R"((project (?this ?n)
  (extend (?n ?.agg0)
    (group () ((?.agg0 (count)))
      (bgp (?this <http://ex/p> ?o))))))");
}

TEST(AlgebraTranslation, SelectExpressionsMayNotRebindVariablesInScope) {
  // Refused cases: the same name assigned twice, a name the pattern binds, and a name a sub-select
  // projects.
  for (const char* text : {
           "SELECT (1 AS ?x) (2 AS ?x) {}",
           "SELECT (1 AS ?o) { ?s :p ?o }",
           "SELECT (1 AS ?x) { SELECT (2 AS ?x) {} }",
       }) {
    EXPECT_NE(algebra(text).find("is assigned by SELECT but is already in scope"),
              std::string::npos)
        << text;
  }
}

TEST(AlgebraTranslation, PropertyPaths) {
  // Sequences and inverses of plain IRIs split into triples through fresh joint variables, with
  // the inverse step written with subject and object swapped.
  EXPECT_EQ(algebra("ASK { ?s :a/^:b/:c ?o }"),
            "(bgp (?s <http://ex/a> ?.p1) (?.p0 <http://ex/b> ?.p1) (?.p0 <http://ex/c> ?o))");
  EXPECT_EQ(
      algebra("ASK { ?s ^:a ?o . ?s a ?c }"),
      "(bgp (?o <http://ex/a> ?s) (?s <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> ?c))");
  // Repetition and alternatives stay as path nodes.
  EXPECT_EQ(algebra("ASK { ?s (:a|:b)+ ?o }"),
            "(path ?s (path+ (alt <http://ex/a> <http://ex/b>)) ?o)");
  EXPECT_EQ(algebra("ASK { ?s :a* ?o }"), "(path ?s (path* <http://ex/a>) ?o)");
  EXPECT_EQ(algebra("ASK { ?s ^:a? ?o }"), "(path ?s (inv (path? <http://ex/a>)) ?o)");
  EXPECT_EQ(algebra("ASK { ?s ^(:a/:b) ?o }"),
            "(path ?s (inv (seq <http://ex/a> <http://ex/b>)) ?o)");
  EXPECT_EQ(algebra("ASK { ?s !:a ?o }"), "(path ?s (notoneof <http://ex/a>) ?o)");
  EXPECT_EQ(algebra("ASK { ?s !^:a ?o }"), "(path ?s (inv (notoneof <http://ex/a>)) ?o)");
  // Forward and inverse members of a negated set split into an alt of two notoneof nodes, the
  // inverse one under inv. An "a" inside the set stands for rdf:type.
  EXPECT_EQ(
      algebra("ASK { ?s !(:a|^:b|a) ?o }"),
      "(path ?s (alt (notoneof <http://ex/a> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type>) "
      "(inv (notoneof <http://ex/b>))) ?o)");
  EXPECT_EQ(algebra("ASK { ?s !() ?o }"), "(path ?s (notoneof) ?o)");
  // Triples around a path gather into BGPs joined with the path in order.
  EXPECT_EQ(algebra("ASK { ?s :a ?x . ?x :b* ?y . ?y :c ?z ; :d ?w }"), R"((join
  (join
    (bgp (?s <http://ex/a> ?x))
    (path ?x (path* <http://ex/b>) ?y))
  (bgp (?y <http://ex/c> ?z) (?y <http://ex/d> ?w))))");
}

TEST(AlgebraTranslation, BlankNodesCollectionsAndLiterals) {
  // A property list and a collection expand into fresh _:.bN nodes, with rdf:first and rdf:rest
  // links ending in rdf:nil. The labelled _:x keeps its label, and numbers and booleans print as
  // written.
  EXPECT_EQ(algebra("ASK { [ :p (1 \"a\"@en) ] :q _:x, [] . _:x :r true, -2.5, 1e3, \"t\"^^:dt }"),
            "(bgp (_:.b0 <http://ex/p> _:.b1) "
            "(_:.b1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> 1) "
            "(_:.b1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> _:.b2) "
            "(_:.b2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> \"a\"@en) "
            "(_:.b2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> "
            "<http://www.w3.org/1999/02/22-rdf-syntax-ns#nil>) "
            "(_:.b0 <http://ex/q> _:x) (_:.b0 <http://ex/q> _:.b3) "
            "(_:x <http://ex/r> true) (_:x <http://ex/r> -2.5) (_:x <http://ex/r> 1e3) "
            "(_:x <http://ex/r> \"t\"^^<http://ex/dt>))");
}

TEST(AlgebraTranslation, ExpressionsKeepRegexReplaceAndExistsAsTheirOwnNodes) {
  // && binds tighter than || and nests left. REGEX, REPLACE and EXISTS keep nodes of their own,
  // and an IRI call prints with the IRI as head.
  EXPECT_EQ(algebra("ASK { FILTER(REGEX(?s, \"a\", \"i\") || REPLACE(?s, \"a\", \"b\") = \"c\" "
                    "&& NOT EXISTS { ?s :p ?o } && ?s NOT IN (1, 2) && !isIRI(?s) "
                    "&& <http://f/>(?s, -?o) > ?o-1*2) }"),
            "(filter (|| (regex ?s \"a\" \"i\") (&& (&& (&& (&& (= (replace ?s \"a\" \"b\") \"c\") "
            "(! (exists (bgp (?s <http://ex/p> ?o))))) (notin ?s 1 2)) (! (isiri ?s))) "
            "(> (<http://f/> ?s (- ?o)) (- ?o (* 1 2)))))\n  (bgp))");
}

TEST(AlgebraTranslation, ValuesInlineAndTrailing) {
  // The trailing VALUES is joined inside the projection, so ?z constrains the result but is not
  // shown; UNDEF prints as undef.
  EXPECT_EQ(algebra("SELECT ?x { VALUES (?x ?y) { (1 UNDEF) (:a \"b\") } } VALUES ?z { 3 }"),
            R"((project (?x)
  (join
    (values (?x ?y) (1 undef) (<http://ex/a> "b"))
    (values (?z) (3)))))");
}

TEST(AlgebraTranslation, QueryForms) {
  const auto construct = parse_query(
      "PREFIX : <http://ex/> CONSTRUCT { ?s :q [ :r ?o ] } FROM <http://g/> FROM NAMED <http://n/> "
      "WHERE { ?s :p ?o }");
  ASSERT_TRUE(construct.has_value()) << construct.error().message;
  // The dataset clause leads, and the template's [] becomes a fresh blank node.
  EXPECT_EQ(
      to_sse(*construct),
      "(construct (dataset <http://g/> (named <http://n/>)) (template (?s <http://ex/q> _:.b0) "
      "(_:.b0 <http://ex/r> ?o))\n  (bgp (?s <http://ex/p> ?o)))");
  const auto construct_where = parse_query("CONSTRUCT WHERE { ?s <http://ex/p> ?o }");
  ASSERT_TRUE(construct_where.has_value());
  // CONSTRUCT WHERE uses its pattern as the template.
  EXPECT_EQ(to_sse(*construct_where),
            "(construct (template (?s <http://ex/p> ?o))\n  (bgp (?s <http://ex/p> ?o)))");
  const auto describe = parse_query("DESCRIBE * { ?s ?p ?o }");
  ASSERT_TRUE(describe.has_value());
  EXPECT_EQ(to_sse(*describe), "(describe (?s ?p ?o)\n  (bgp (?s ?p ?o)))");
  const auto ask = parse_query("ASK { $s ?p ?s }");
  ASSERT_TRUE(ask.has_value());
  EXPECT_EQ(ask->form, QueryForm::Ask);
  EXPECT_EQ(to_sse(*ask), "(ask\n  (bgp (?s ?p ?s)))");
  // Without LIMIT the slice prints _ for its length; order nests inside project, which nests
  // inside distinct and then slice.
  EXPECT_EQ(algebra("SELECT DISTINCT ?s { ?s ?p ?o } ORDER BY ?s DESC(?o) OFFSET 3"),
            R"((slice 3 _
  (distinct
    (project (?s)
      (order (?s (desc ?o))
        (bgp (?s ?p ?o)))))))");
  EXPECT_EQ(algebra("SELECT REDUCED * { ?s ?p ?o }"), R"((reduced
  (project (?s ?p ?o)
    (bgp (?s ?p ?o)))))");
}

TEST(AlgebraTranslation, CopiesAreIndependent) {
  // Changing the copy's projection and filter leaves the parsed query's printed tree unchanged.
  auto parsed = parse_query("SELECT ?s { ?s ?p ?o FILTER(?o > 1) }");
  ASSERT_TRUE(parsed.has_value());
  Query copy = *parsed;
  auto& project = std::get<Project>(copy.pattern.value);
  project.variables.push_back(Variable{"o"});
  std::get<Filter>(project.inner->value).condition = Expression{rdf::Term::literal("x")};
  EXPECT_EQ(to_sse(parsed->pattern), R"((project (?s)
  (filter (> ?o 1)
    (bgp (?s ?p ?o)))))");
  EXPECT_EQ(to_sse(copy.pattern), R"((project (?s ?o)
  (filter "x"
    (bgp (?s ?p ?o)))))");
}

}  // namespace
}  // namespace query
