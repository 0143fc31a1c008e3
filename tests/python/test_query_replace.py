"""query: REPLACE with a pattern that matches the empty string stays linear in the text."""
import textwrap

from isolated import run_python

# Run in a child process so that a regression shows as a timeout here instead of a hung run.
CHILD = textwrap.dedent(
    """
    import json, sys
    from vexilo_brakka import _native
    size = int(sys.argv[1])
    data = '<http://e/s> <http://e/p> "' + "a" * size + 'x" .\\n'
    answer = _native.query(data, "ntriples",
        'SELECT (REPLACE(?o, "x*", "-") AS ?r) WHERE { ?s ?p ?o }')
    print(json.loads(answer)["results"]["bindings"][0]["r"]["value"][:12])
    print(len(json.loads(answer)["results"]["bindings"][0]["r"]["value"]))
    """
)


def test_replace_with_empty_matches_over_a_megabyte_finishes():
    size = 1_000_000
    first, length = run_python(CHILD, args=[str(size)]).split()
    # A "-" before every "a", one for the "x", and one for the empty place after the "x" (an
    # empty match right after a non-empty one counts, as in Python's re.sub).
    assert first == "-a" * 6
    assert int(length) == 2 * size + 2
