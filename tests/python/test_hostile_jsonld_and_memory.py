"""Hostile input never kills the host: JSON-LD deeper than a small thread stack, memory running
out under an address-space limit, scoped contexts used many times. Each case runs in a subprocess,
so that a crash shows as a failed test, not as a dead test runner."""
import json
import os

import pytest

from isolated import run_isolated

# AddressSanitizer reserves terabytes of address space: an address-space limit cannot apply.
UNDER_ASAN = "libasan" in os.environ.get("LD_PRELOAD", "")
needs_address_space_limit = pytest.mark.skipif(
    UNDER_ASAN, reason="an address-space limit does not work under AddressSanitizer"
)


def reverse_dependency_context(terms, first="http://e/"):
    """The issue's context: each term defined through the one before it, last term first."""
    entries = [f'"t{i}": "t{i - 1}:"' for i in range(terms - 1, 0, -1)] + [f'"t0": "{first}"']
    return '{"@context": {' + ", ".join(entries) + '}, "@id": "http://e/s", "t5:x": "v"}'


def prefix_chain_context(terms):
    """Each term a prefix of the next: t_i is "t_{i-1}:x/", so the IRIs grow to terms^2 bytes."""
    entries = ['"t0": "http://e/"'] + [f'"t{i}": "t{i - 1}:x/"' for i in range(1, terms)]
    return '{"@context": {' + ", ".join(entries) + '}, "@id": "http://e/s", "t5:x": "v"}'


def nested(levels, open_, close, inner):
    return open_ * levels + inner + close * levels


# The deepest shapes the reader accepts (256 levels of JSON), each recursing in its own algorithm.
DEEP_DOCUMENTS = {
    "nodes": nested(255, '{"http://e/p": ', "}", '"v"'),
    "lists of lists": '{"@id": "http://e/s", "http://e/p": {"@list": '
    + nested(253, "[", "]", '"v"')
    + "}}",
    "JSON literal": '{"@id": "http://e/s", "http://e/p": {"@type": "@json", "@value": '
    + nested(252, "[", "]", "1")
    + "}}",
    "scoped contexts": '{"@context": '
    + nested(84, '{"t": {"@id": "http://e/t", "@context": ', "}}", "{}")
    + ', "@id": "http://e/s", "t": "v"}',
    "graphs": nested(127, '{"@graph": [', "]}", '{"@id": "http://e/s", "http://e/p": "v"}'),
}


def test_long_term_chains_read_and_long_cycles_fail_cleanly_on_a_small_stack():
    lines = run_isolated(
        """
        for document in (chain, cycle):
            call = lambda: _native.parse_rdf(document, "json-ld", None)
            print(in_thread(lambda: outcome(call), 256 * 1024))
        """,
        chain=reverse_dependency_context(20000),
        cycle=reverse_dependency_context(20000, first="t19999:"),
    )
    assert lines[0] == "ok"
    assert lines[1] == "ValueError: cyclic IRI mapping: t0" or lines[1].startswith(
        "ValueError: nesting too deep: term definitions depending on t"
    )


def test_context_terms_chained_as_prefixes_end_in_the_amplification_limit():
    # 0.44 MB of JSON whose term IRIs would spell out 400 MB.
    lines = run_isolated(
        """
        print(outcome(lambda: _native.parse_rdf(document, "json-ld", None)))
        """,
        document=prefix_chain_context(20000),
    )
    assert lines == [
        "ValueError: context amplification limit exceeded: term definitions expand to more "
        "than 20 times the document's size (plus 1 MiB)"
    ]


def test_one_node_with_many_values_or_types_reads_each_once():
    # 40,000 values of one property (20,000 numbers, each twice) and 40,000 types: every value
    # used to be compared with those before it.
    numbers = ", ".join(str(i % 20000) for i in range(40000))
    types = ", ".join(f'"http://e/T{i}"' for i in range(40000))
    lines = run_isolated(
        """
        for document in (values, types):
            nquads, _ = _native.parse_rdf(document, "jsonld", None)
            print(len(nquads.splitlines()), len(set(nquads.splitlines())))
        """,
        values='{"@id": "http://e/s", "http://e/p": [' + numbers + "]}",
        types='{"@id": "http://e/s", "@type": [' + types + "]}",
    )
    assert lines == ["20000 20000", "40000 40000"]


def test_many_nodes_with_small_contexts_under_a_large_one_read():
    # 20,000 nodes, each with a context of one term, under a context of 10,000 terms (1.9 MB):
    # each node's context used to copy the whole active context.
    context = {f"t{i}": f"http://e/t{i}" for i in range(10000)}
    graph = [
        {"@context": {"x": "http://e/x"}, "@id": f"http://e/n{j}", "x": "v", "t1": "w"}
        for j in range(20000)
    ]
    lines = run_isolated(
        """
        nquads, _ = _native.parse_rdf(document, "jsonld", None)
        print(len(nquads.splitlines()))
        """,
        document=json.dumps({"@context": context, "@graph": graph}),
    )
    assert lines == ["40000"]


@pytest.mark.parametrize("shape", sorted(DEEP_DOCUMENTS))
def test_the_deepest_json_ld_reads_or_fails_cleanly_on_small_stacks(shape):
    lines = run_isolated(
        """
        for stack_size in (256 * 1024, 512 * 1024):
            call = lambda: _native.parse_rdf(document, "jsonld", None)
            print(in_thread(lambda: outcome(call), stack_size))
        """,
        document=DEEP_DOCUMENTS[shape],
    )
    for line in lines:
        # Scoped contexts report the failure of the innermost one they hold.
        refused = line.startswith("ValueError: ") and "nesting too deep" in line
        assert line == "ok" or refused, line


@needs_address_space_limit
def test_a_large_integer_product_under_memory_pressure_ends_in_memory_error_or_a_result():
    # The product of a 3,000,000-digit integer with itself: at some budgets GMP itself runs out.
    lines = run_isolated(
        """
        call = lambda: _native.query(data, "nt", "SELECT ?y WHERE { ?s ?p ?x BIND(?x * ?x AS ?y) }")
        for budget in range(1 << 20, 16 << 20, 1 << 20):
            print(limited(call, budget))
        print(outcome(call))
        """,
        data='<http://e/s> <http://e/p> "'
        + "7" * 3000000
        + '"^^<http://www.w3.org/2001/XMLSchema#integer> .\n',
    )
    assert set(lines) <= {"MemoryError", "ok"}
    assert "MemoryError" in lines
    assert lines[-1] == "ok"


def large_json_ld(nodes):
    graph = [
        {"@id": f"e:n{i}", "@type": "e:T", "e:p": [i, {"@value": f"v{i}", "@language": "en"}],
         "e:q": {"@list": [f"e:n{i + 1}", {"e:r": i * 0.5}]}}
        for i in range(nodes)
    ]
    return json.dumps({"@context": {"e": "http://e/"}, "@graph": graph})


# Budgets from where little fits to where nearly everything does, so that memory runs out at
# many different points of the parse.
BUDGETS = [(1 << 20) * step for step in (1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64)]


@needs_address_space_limit
def test_json_ld_under_memory_pressure_ends_in_memory_error_or_a_result():
    lines = run_isolated(
        """
        call = lambda: _native.parse_rdf(document, "jsonld", None)
        for budget in budgets:
            print(limited(call, budget))
        print(outcome(call))
        """,
        document=large_json_ld(20000),
        budgets=BUDGETS,
    )
    assert set(lines[:-1]) <= {"MemoryError", "ok"}
    assert "MemoryError" in lines
    assert lines[-1] == "ok"


@needs_address_space_limit
def test_json_ld_under_memory_pressure_in_fresh_threads_ends_in_memory_error_or_a_result():
    # A thread's first exception is where the C++ runtime sets up its per-thread state; each
    # budget runs in a thread that has thrown nothing yet. The thread's malloc arena reserves
    # its address space before the limit is set, so the document needs more than that arena
    # (64 MiB) to run out of memory.
    lines = run_isolated(
        """
        call = lambda: _native.parse_rdf(document, "jsonld", None)
        for budget in budgets:
            print(in_thread(lambda: limited(call, budget), 1 << 20))
        """,
        document=large_json_ld(100000),
        budgets=BUDGETS,
    )
    assert set(lines) <= {"MemoryError", "ok"}
    assert "MemoryError" in lines


def test_a_large_scoped_context_used_many_times_reads_in_bounded_time():
    # The document: a 1,000-term property-scoped context used 10,000 times (461 KB).
    scoped = {f"t{i}": f"http://e/t{i}" for i in range(1000)}
    document = json.dumps(
        {
            "@context": {"p": {"@id": "http://e/p", "@context": scoped}},
            "@graph": [{"@id": f"http://e/n{j}", "p": {"t7": "v"}} for j in range(10000)],
        }
    )
    lines = run_isolated(
        """
        nquads, _ = _native.parse_rdf(document, "jsonld", None)
        print(len(nquads.splitlines()))
        print(sum('<http://e/t7> "v"' in line for line in nquads.splitlines()))
        """,
        document=document,
    )
    assert lines == ["20000", "10000"]


def test_a_node_with_many_types_each_with_a_scoped_context_reads_in_bounded_time():
    # The document: 16,000 types, each type's context defining the term of one property
    # of the node; the type-scoped contexts stack up 16,000 deep.
    types = 16000
    context = {
        f"T{i}": {"@id": f"http://e/T{i}", "@context": {f"p{i}": f"http://e/p{i}"}}
        for i in range(types)
    }
    node = {"@id": "http://e/x", "@type": [f"T{i}" for i in range(types)]}
    node.update({f"p{i}": "v" for i in range(types)})
    lines = run_isolated(
        """
        nquads, _ = _native.parse_rdf(document, "jsonld", None)
        lines = set(nquads.splitlines())
        print(len(lines))
        print(all(f'<http://e/x> <http://e/p{i}> "v" .' in lines for i in range(types)))
        """,
        document=json.dumps({"@context": context, **node}),
        types=types,
    )
    assert lines == [str(2 * types), "True"]
