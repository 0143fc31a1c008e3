#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace rdf {

// The W3C N3 parser tests the N3 reader leaves out, by action file, each with exactly how it must
// still fail. N3 says more than an RDF dataset can hold, and the reader refuses what it cannot
// hold with one message per construct rather than drop it.
inline std::map<std::string, std::string> n3_left_out() {
  std::map<std::string, std::string> left_out;
  const auto refused = [&](std::string_view message,
                           std::initializer_list<std::string_view> files) {
    for (std::string_view file : files) left_out.emplace(file, message);
  };
  // Quick variables (?x) have no RDF form.
  refused("N3 variables cannot be represented in an RDF dataset",
          {"cwm_andy/D.n3",
           "cwm_i18n/n3string.n3",
           "cwm_includes/bnodeConclude.n3",
           "cwm_includes/concat.n3",
           "cwm_includes/conclusion-simple.n3",
           "cwm_includes/conclusion.n3",
           "cwm_includes/conjunction.n3",
           "cwm_includes/genBnodeInNestedFormula.n3",
           "cwm_includes/list-in.n3",
           "cwm_includes/n3ExprFor.n3",
           "cwm_includes/quant-implies.n3",
           "cwm_includes/t10.n3",
           "cwm_includes/t11.n3",
           "cwm_includes/t4.n3",
           "cwm_includes/t9br.n3",
           "cwm_includes/uri-object-invalid.n3",
           "cwm_includes/uri-startswith.n3",
           "cwm_includes/xsd.n3",
           "cwm_list/append.n3",
           "cwm_list/builtin_generated_match.n3",
           "cwm_list/last.n3",
           "cwm_list/list-bug1.n3",
           "cwm_list/list-bug2.n3",
           "cwm_list/r1.n3",
           "cwm_list/unify1.n3",
           "cwm_list/unify2.n3",
           "cwm_list/unify3.n3",
           "cwm_list/unify4.n3",
           "cwm_list/unify5.n3",
           "cwm_math/math-test.n3",
           "cwm_math/quotient_string.n3",
           "cwm_norm/av.n3",
           "cwm_os/argv.n3",
           "cwm_os/environ.n3",
           "cwm_other/dec-div.n3",
           "cwm_other/forgetDups.n3",
           "cwm_other/log-filter.n3",
           "cwm_other/reflexive-ref.n3",
           "cwm_other/reflexive.n3",
           "cwm_other/resolves-rdf.n3",
           "cwm_other/rules12.n3",
           "cwm_other/rules13.n3",
           "cwm_other/sameDan.n3",
           "cwm_other/sameThing.n3",
           "cwm_other/schema-filter.n3",
           "cwm_other/schema-rules.n3",
           "cwm_other/smush-query.n3",
           "cwm_other/smush-schema.n3",
           "cwm_other/t00.n3",
           "cwm_other/t01.n3",
           "cwm_other/trivial-filter.n3",
           "cwm_other/two-route.n3",
           "cwm_other/vblsNotURIs.n3",
           "cwm_reason/double.n3",
           "cwm_reason/f9.n3",
           "cwm_reason/poor-urop.n3",
           "cwm_reason/rename-loop.n3",
           "cwm_reason/single_gen.n3",
           "cwm_reason/socrates.n3",
           "cwm_reason/t4.n3",
           "cwm_reason/t5.n3",
           "cwm_reason/t6.n3",
           "cwm_reason/t8.n3",
           "cwm_string/uriEncode.n3",
           "cwm_syntax/bad-preds.n3",
           "cwm_syntax/qual-after-user.n3",
           "cwm_syntax/qvars1.n3",
           "cwm_syntax/qvars2.n3",
           "cwm_unify/reflexive.n3",
           "cwm_unify/unify1.n3"});
  // A literal subject is generalised RDF.
  refused(
      "a literal cannot be the subject of an RDF triple",
      {"cwm_includes/builtins.n3",  "cwm_includes/list-in-ref.n3", "cwm_includes/t8.n3",
       "cwm_list/double.n3",        "cwm_list/list-bug2-ref.n3",   "cwm_list/r1-ref.n3",
       "cwm_list/unify2-ref.n3",    "cwm_list/unify3-ref.n3",      "cwm_list/unify4-ref.n3",
       "cwm_math/long.n3",          "cwm_math/trigo.ref.n3",       "cwm_reason/timbl.n3",
       "cwm_string/endsWith.n3",    "cwm_string/roughly.n3",       "cwm_string/uriEncode-out.n3",
       "cwm_syntax/a1.n3",          "cwm_syntax/boolean-ref.n3",   "cwm_syntax/boolean.n3",
       "cwm_syntax/decimal-ref.n3", "cwm_syntax/decimal.n3",       "cwm_syntax/formula_bnode.n3",
       "cwm_syntax/lstring.n3",     "cwm_syntax/numbers.n3",       "cwm_time/t1.n3"});
  // @forAll and @forSome have no RDF form.
  refused(
      "N3 quantifiers cannot be represented in an RDF dataset",
      {"cwm_includes/quantifiers.n3", "cwm_includes/quantifiers_limited.n3", "cwm_other/classes.n3",
       "cwm_other/underbarscope.n3", "cwm_syntax/qvars3.n3", "cwm_syntax/this-quantifiers-ref.n3",
       "cwm_syntax/this-rules-ref.n3", "cwm_unify/unify2.n3"});
  // A predicate other than an IRI is generalised RDF.
  refused("the predicate of an RDF triple must be an IRI",
          {"cwm_other/anon-prop.n3", "cwm_other/filter-bnodes.n3", "cwm_reason/danc.n3",
           "cwm_syntax/bad-preds-formula.n3", "cwm_syntax/bad-preds-literal.n3",
           "cwm_syntax/neg-literal-predicate.n3", "cwm_syntax/path2.n3"});
  // Formulae and lists nested past the reader's bound.
  refused("nesting deeper than 1000 levels", {"cwm_syntax/too-nested.n3"});
  // A redeclared prefix takes its last namespace, in N3 as in Turtle and TriG; this negative
  // test expects an error.
  left_out.emplace("extra/bad_prefix2.n3", "read without error");
  return left_out;
}

}  // namespace rdf
