"""Input nested deeper than a small thread's stack can follow ends in the engine's exception, never
in a crash: each case runs in a subprocess, on a Python thread with a 256 KiB stack. On the main
thread's large stack the same input gives a result, or the same exception where even that stack
is too small (a sanitized build needs several times the stack)."""
import pytest

from isolated import run_isolated

SMALL_STACK = 256 * 1024
DATA = "<http://e/s> <http://e/p> <http://e/o> .\n"

TOO_DEEP_TO_PLAN = (
    "RuntimeError: SPARQL evaluation failed: the query is nested too deeply to plan on the "
    "thread's stack"
)
PARSE_TOO_DEEP = "the query nests too deeply for the thread's stack"


def repeated(part, times):
    return part * times


# Queries the parser accepts whose trees are about 2,000 levels tall (40 KB): each crashed a
# thread with a 2 MiB stack, the shorter chains a 1 MiB one.
TALL_QUERIES = {
    "nested OPTIONALs": "SELECT * { ?s ?p ?o" + repeated(" OPTIONAL { ?s ?p ?o }", 2040) + " }",
    "a sum of terms": "SELECT (1" + repeated(" + 1", 2040) + " AS ?n) {}",
    "a UNION chain": "SELECT * { { ?s ?p ?o }" + repeated(" UNION { ?s ?p ?o }", 2040) + " }",
    "an && chain": "SELECT * { ?s ?p ?o FILTER(true" + repeated(" && true", 2040) + ") }",
    "an alternative path": "SELECT * { ?s <http://e/p>" + repeated("|<http://e/p>", 2040) + " ?o }",
}


def run_query_on_both_stacks(query):
    return run_isolated(
        """
        call = lambda: _native.query(data, "nt", query)
        print(in_thread(lambda: outcome(call), small_stack))
        print(outcome(call))
        """,
        data=DATA,
        query=query,
        small_stack=SMALL_STACK,
    )


@pytest.mark.parametrize("shape", sorted(TALL_QUERIES))
def test_tall_queries_fail_to_plan_on_a_small_stack(shape):
    small, main = run_query_on_both_stacks(TALL_QUERIES[shape])
    assert small == TOO_DEEP_TO_PLAN
    assert main in ("ok", TOO_DEEP_TO_PLAN, "RuntimeError: SPARQL evaluation failed: the query "
                    "is nested too deeply for the thread's stack")


def test_250_nested_groups_are_a_parse_error_on_a_small_stack():
    small, main = run_query_on_both_stacks(
        "SELECT * " + repeated("{ ", 250) + "?s ?p ?o" + repeated(" }", 250)
    )
    assert small.startswith("ValueError: SPARQL parse error: Parser error at line 1 column ")
    assert small.endswith(": " + PARSE_TOO_DEEP)
    assert main == "ok"


# Documents whose nesting is within each reader's level limit but not within a small stack.
DEEP_DOCUMENTS = {
    "ttl": "<http://e/s> <http://e/p> " + repeated("[ <http://e/p> ", 990) + "1" + repeated(" ]", 990) + " .",
    "trig": "<http://e/s> <http://e/p> " + repeated("( ", 990) + "1" + repeated(" )", 990) + " .",
    "n3": "<http://e/s> <http://e/p> " + repeated("{ <http://e/s> <http://e/p> ", 990) + "1"
    + repeated(" }", 990) + " .",
}


@pytest.mark.parametrize("rdf_format", sorted(DEEP_DOCUMENTS))
def test_deep_turtle_family_documents_are_a_syntax_error_on_a_small_stack(rdf_format):
    small, main = run_isolated(
        """
        call = lambda: _native.parse_rdf(document, rdf_format, None)
        print(in_thread(lambda: outcome(call), small_stack))
        print(outcome(call))
        """,
        document=DEEP_DOCUMENTS[rdf_format],
        rdf_format=rdf_format,
        small_stack=SMALL_STACK,
    )
    assert small.startswith("ValueError: Parser error at line 1 column ")
    assert small.endswith(": nesting too deep for the thread's stack")
    assert main == "ok"


def test_chained_xml_entities_are_refused_before_expat_recurses():
    # 20,000 entities, each referring to the one declared after it (500 KB): expat expands a
    # reference by recursing and crashed a 256 KiB thread at a few hundred levels.
    declarations = "".join(f'<!ENTITY e{i} "&e{i + 1};">\n' for i in range(19999))
    document = (
        "<!DOCTYPE rdf:RDF [\n" + declarations + '<!ENTITY e19999 "x">\n]>\n'
        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="http://e/">'
        '<rdf:Description rdf:about="http://e/s"><e:p>&e0;</e:p></rdf:Description></rdf:RDF>'
    )
    lines = run_isolated(
        """
        call = lambda: _native.parse_rdf(document, "xml", None)
        print(in_thread(lambda: outcome(call), small_stack))
        print(outcome(call))
        """,
        document=document,
        small_stack=SMALL_STACK,
    )
    refused = "ValueError: Parser error at line 66 column 14: entity references nest deeper than 64 levels"
    assert lines == [refused, refused]


def test_a_path_nested_within_the_limit_compiles_or_is_refused_on_a_small_stack():
    triples = "".join(
        f"_:n{i} <http://www.w3.org/ns/shacl#inversePath> _:n{i + 1} .\n" for i in range(255)
    )
    shapes = (
        "<http://e/S> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> "
        "<http://www.w3.org/ns/shacl#PropertyShape> .\n"
        "<http://e/S> <http://www.w3.org/ns/shacl#path> _:n0 .\n"
        + triples
        + "_:n255 <http://www.w3.org/ns/shacl#inversePath> <http://e/p> .\n"
    )
    small, main = run_isolated(
        """
        call = lambda: _native.CompiledShapes(shapes, "nt", None, True, False, [])
        print(in_thread(lambda: outcome(call), small_stack))
        print(outcome(call))
        """,
        shapes=shapes,
        small_stack=SMALL_STACK,
    )
    # Whether 256 levels fit a small stack depends on the build; they must never crash it.
    assert small in ("ok", "ValueError: Path nesting limit exceeded")
    assert main == "ok"
