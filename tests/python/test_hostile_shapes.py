"""Shapes graphs built to exhaust the engine: deep or self-referencing shapes, constraints that
multiply, deep node expressions, huge numbers, catastrophic patterns. Each runs in a process of its
own, compiled on a thread with a 256 KiB stack and validated there and on the main thread, so that
a crash or a runaway shows as a failed test; each must end in the engine's error or in a result."""
import json
import textwrap

import pytest
from isolated import SANITIZED, run_python
from small_stack import IN_THREAD

PRELUDE = """
import json, re, sys, threading
from vexilo_brakka import _native

EX = "http://example.org/"
PREFIXES = (
    "@prefix ex: <http://example.org/> .\\n"
    "@prefix sh: <http://www.w3.org/ns/shacl#> .\\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\\n"
)
DATA = PREFIXES + "ex:a ex:p ex:b ; ex:q 1 .\\n"
ADVANCED = False
DEPTH = 50
"""

# Compiles on a thread with a small stack, then validates on the main thread and on such a thread;
# prints one JSON outcome for each validation (a compilation error stands for both).
RUN = """
def failure(error):
    return {"error": type(error).__name__, "message": str(error)[:400]}

def compile_shapes():
    try:
        return _native.CompiledShapes(SHAPES, "ttl", None, ADVANCED, False, [])
    except Exception as error:
        return failure(error)

def validate():
    try:
        conforms, _, text, _, warnings = compiled.validate(
            DATA, "ttl", None, False, 1, DEPTH, False, False, False, False, [], [], [])
        counted = re.search(r"^Results \\((\\d+)\\):$", text, re.M)
        return {"conforms": conforms, "results": int(counted.group(1)) if counted else 0,
                "warnings": warnings[:1], "warning_count": len(warnings)}
    except Exception as error:
        return failure(error)

compiled = in_thread(compile_shapes, 256 * 1024)
if isinstance(compiled, dict):
    print(json.dumps([compiled, compiled]))
else:
    print(json.dumps([validate(), in_thread(validate, 256 * 1024)]))
"""


def run_isolated(case):
    return json.loads(run_python(PRELUDE + IN_THREAD + textwrap.dedent(case) + RUN))


def assert_error(outcomes, error, message_start):
    for outcome in outcomes:
        assert outcome.get("error") == error, outcome
        assert outcome["message"].startswith(message_start), outcome


def test_a_deep_sh_and_chain_ends_in_the_depth_error():
    # Twenty thousand levels lie far beyond any stack a recursion over them would need (the
    # sanitized build's stack ends the descent at a few thousand levels).
    outcomes = run_isolated("""
        SHAPES = PREFIXES + "ex:S0 sh:targetNode ex:a .\\n" + "".join(
            f"ex:S{i} sh:and ( ex:S{i + 1} ) .\\n" for i in range(20_000))
        DEPTH = 10**9
    """)
    assert_error(outcomes, "RuntimeError",
                 "Validation path too deep!\n<http://example.org/S0> -> AndConstraintComponent -> ")


def test_a_self_referencing_sh_node_under_a_huge_depth_limit_backs_out_with_a_warning():
    outcomes = run_isolated("""
        SHAPES = PREFIXES + "ex:S sh:targetNode ex:a ; sh:node ex:S ; sh:class ex:C .\\n"
        DEPTH = 10**9
    """)
    for outcome in outcomes:
        # sh:class fails at each of the three levels; the top level reports it and sh:node.
        assert outcome["conforms"] is False, outcome
        assert outcome["results"] == 2
        assert outcome["warning_count"] == 1
        assert outcome["warnings"][0].startswith(
            "Warning, A Recursive Shape was detected executing a recursive validation sequence 6"
            " levels deep. Backing out.\n<http://example.org/S> -> NodeConstraintComponent -> ")


def test_a_self_referencing_sh_and_under_a_huge_depth_limit_ends_in_the_depth_error():
    # sh:and is never skipped as a repetition, so only the thread's stack ends the descent.
    outcomes = run_isolated("""
        SHAPES = PREFIXES + "ex:S sh:targetNode ex:a ; sh:and ( ex:S ) .\\n"
        DEPTH = 10**9
    """)
    assert_error(outcomes, "RuntimeError",
                 "Validation path too deep!\n<http://example.org/S> -> AndConstraintComponent -> ")


def chain_through_n(length, unrelated):
    return f"""
        UNRELATED = {unrelated!r}
        SHAPES = PREFIXES + "ex:c0 sh:targetNode ex:a .\\n" + "".join(
            f"ex:c{{i}} sh:node ex:c{{i + 1}} .\\n" for i in range({length - 1}))
        SHAPES += "ex:c{length - 1} sh:node ex:N .\\nex:N sh:node ex:n0 .\\n" + "".join(
            f"ex:n{{i}} sh:node ex:n{{i + 1}} .\\n" for i in range({length - 1})) + UNRELATED
        DEPTH = 10**9
    """


def test_a_shape_that_shares_an_outcome_changes_no_other_shapes_outcome():
    # A chain of sh:node shapes through ex:N, as long again below ex:N as above it: a 256 KiB
    # stack takes the part above ex:N, not the whole. ex:Z, walked first, reaches ex:N from its
    # target, so ex:N's outcome is remembered there, where it fits, and must not be reused at the
    # end of the chain. The sanitized build's frames are several times larger.
    length = 20 if SANITIZED else 100
    alone = run_isolated(chain_through_n(length, ""))
    shared = run_isolated(chain_through_n(length, "ex:Z sh:targetNode ex:a ; sh:node ex:N .\n"))
    assert shared == alone
    assert_error(alone[1:], "RuntimeError",
                 "Validation path too deep!\n<http://example.org/c0> -> NodeConstraintComponent -> ")


def test_a_component_whose_parameters_multiply_to_millions_of_constraints_is_refused():
    outcomes = run_isolated("""
        n = 200
        SHAPES = PREFIXES + '''
            ex:C a sh:ConstraintComponent ;
              sh:parameter [ sh:path ex:a ], [ sh:path ex:b ], [ sh:path ex:c ] ;
              sh:validator [ a sh:SPARQLAskValidator ; sh:ask "ASK { FILTER($a != $b) }" ] .
        ''' + "ex:S sh:targetNode ex:a ;\\n" + "".join(
            f"  ex:{name} {', '.join(str(i) for i in range(n))} ;\\n" for name in "abc"
        ) + "  sh:deactivated false .\\n"
        ADVANCED = True
    """)
    assert_error(outcomes, "ValueError",
                 "Too many parameter value combinations for <http://example.org/C>: "
                 "more than 10000")


def test_a_node_expression_nested_a_hundred_thousand_deep_is_refused():
    outcomes = run_isolated("""
        n = 100_000
        SHAPES = PREFIXES + "ex:S sh:targetNode ex:a ; sh:expression _:e0 .\\n" + "".join(
            f"_:e{i} sh:union _:l{i} . _:l{i} rdf:first _:e{i + 1} ; rdf:rest rdf:nil .\\n"
            for i in range(n)) + f"_:e{n} sh:path ex:p .\\n"
        ADVANCED = True
    """)
    assert_error(outcomes, "ValueError", "Node expression nesting limit exceeded")


@pytest.mark.parametrize("order,expected", [
    ('"1e999999999"^^xsd:double', {"conforms": False, "results": 2}),
    ('"-1e999999999"^^xsd:decimal', {"conforms": False, "results": 2}),
    ('"1e99999999999999999999"^^xsd:double',
     {"error": "ValueError", "message": "Invalid sh:order on <http://example.org/S>"}),
])
def test_an_enormous_sh_order_is_compared_without_being_expanded(order, expected):
    outcomes = run_isolated(f"""
        SHAPES = PREFIXES + '''
            ex:S sh:targetNode ex:a ; sh:order {order} ; sh:class ex:C .
            ex:T sh:targetNode ex:a ; sh:order 1 ; sh:class ex:D .
        '''
    """)
    for outcome in outcomes:
        assert {key: outcome[key] for key in expected} == expected, outcome


# One place a search starts from may take only so many steps, and all the searches of a call
# together only so many: a text that stays under the first at every place spends the second.
@pytest.mark.parametrize("text,message", [
    # One place runs past the stack or backtracking bound, whichever the engine meets first.
    ('"a" * 1_000_000', "sh:pattern matching failed: "),
    ('("a" * 28 + "x") * 1_000', "sh:pattern matching failed: match limit exceeded"),
])
def test_a_catastrophic_pattern_over_a_long_literal_ends_in_an_error(text, message):
    outcomes = run_isolated(f"""
        SHAPES = PREFIXES + '''
            ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:text ; sh:pattern "(a|aa)+[bc]" ] .
        '''
        DATA = PREFIXES + 'ex:a ex:text "' + {text} + '" .\\n'
    """)
    assert_error(outcomes, "RuntimeError", message)
