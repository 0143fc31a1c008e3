"""Calls whose hash tables and datasets grow with their input, for the memory-limit sweeps
(tests/python/test_memory_limits.py in CI, fuzz/memory_limits.py at many more budgets). Each case
runs its setup, then its call under a limited address space; every budget must end the call in a
result, MemoryError or the engine's own error, never in a signal or an exit status. A read of
valid RDF has no error of its own to end in: there, running out of memory is MemoryError."""
import json
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import validation_workload  # noqa: E402

MiB = 1 << 20
PREFIXES = "@prefix sh: <http://www.w3.org/ns/shacl#> .\n@prefix ex: <http://e/> .\n"


@dataclass
class Case:
    setup: str  # Python source run before the limit is set
    call: str  # the expression run under the limit
    inputs: Callable[[int], dict]  # the globals of both, made at a scale (1 for CI)
    budgets: list  # in MiB, for CI; the largest one lets the call finish
    own_errors: bool = True  # whether the call may end in an error of the engine's own


def many_shapes(scale):
    shapes = "".join(
        f"ex:S{i} a sh:NodeShape ; sh:targetClass ex:C{i} ; "
        f"sh:property [ sh:path ex:p{i} ; sh:minCount 1 ] .\n"
        for i in range(20_000 * scale)
    )
    return {"shapes": PREFIXES + shapes}


def union_of_path_values(scale):
    # One focus node whose two path value sets meet in the union's term set.
    shapes = (
        "ex:S sh:targetNode ex:a ; "
        "sh:expression [ sh:union ( [ sh:path ex:p ] [ sh:path ex:q ] ) ] .\n"
    )
    data = "".join(
        f"<http://e/a> <http://e/p> <http://e/v{i}> .\n<http://e/a> <http://e/q> \"w{i}\" .\n"
        for i in range(50_000 * scale)
    )
    return {"shapes": PREFIXES + shapes, "data": data}


def rule_product(scale):
    # Every value of ex:p related to every other: n values make n * n new triples.
    shapes = (
        "ex:S sh:targetNode ex:a ; sh:rule [ a sh:TripleRule ; "
        "sh:subject [ sh:path ex:p ] ; sh:predicate ex:r ; sh:object [ sh:path ex:p ] ] .\n"
    )
    data = "".join(f"<http://e/a> <http://e/p> <http://e/v{i}> .\n" for i in range(300 * scale))
    return {"shapes": PREFIXES + shapes, "data": data}


def validation_workload_files(scale):
    # Fewer than 2,048 focus nodes per shape at scale 1.
    with tempfile.TemporaryDirectory() as directory:
        validation_workload.generate(
            Path(directory), triples=40_000 * scale, share=0.05, seed=1, formats=("nt",), jobs=1
        )
        read = lambda name: (Path(directory) / name).read_text()  # noqa: E731
        return {
            "shapes": read("shapes.ttl"),
            "shapes_sparql": read("shapes-sparql.ttl"),
            "data": read("data.nt"),
        }


VALIDATE = 'compiled.validate(data, "nt", None, True, 10, 100, False, True, True, False, [], [], [])'


def compiled_then(call, inputs, budgets, shapes="shapes", advanced=False):
    """A call on the CompiledShapes of the input named `shapes`, compiled beforehand."""
    setup = f'compiled = _native.CompiledShapes({shapes}, "ttl", None, {advanced}, False, [])'
    return Case(setup=setup, call=call, inputs=inputs, budgets=budgets)


EX = "http://e/"
XSD_INTEGER = "http://www.w3.org/2001/XMLSchema#integer"
RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"

# n statements of IRIs, blank nodes, tagged and typed literals, in each syntax.
RDF_DOCUMENTS = {
    "nt": lambda n: "".join(
        f'<{EX}s{i}> <{EX}p> "v{i} text"@en .\n<{EX}s{i}> <{EX}q> _:b{i} .\n'
        f'_:b{i} <{EX}r> "{i}"^^<{XSD_INTEGER}> .\n'
        for i in range(n)
    ),
    "nq": lambda n: "".join(
        f'<{EX}s{i}> <{EX}p> "v{i} text"@en <{EX}g{i % 7}> .\n' for i in range(n)
    ),
    "ttl": lambda n: f"@prefix e: <{EX}> .\n"
    + "".join(f'e:s{i} e:p "v{i} text"@en ; e:q e:o{i}, [ e:r {i} ] .\n' for i in range(n)),
    "trig": lambda n: f"@prefix e: <{EX}> .\n"
    + "".join(f'e:g{i % 7} {{ e:s{i} e:p "v{i} text"@en ; e:q [ e:r {i} ] . }}\n'
              for i in range(n)),
    "n3": lambda n: f"@prefix e: <{EX}> .\n"
    + "".join(f'e:s{i} e:p "v{i} text"@en ; e:q e:o{i}, [ e:r {i} ] .\n' for i in range(n)),
    "xml": lambda n: f'<?xml version="1.0"?>\n<rdf:RDF xmlns:rdf="{RDF_NS}" xmlns:e="{EX}">\n'
    + "".join(
        f'<rdf:Description rdf:about="{EX}s{i}"><e:p xml:lang="en">v{i} text</e:p>'
        f'<e:q rdf:parseType="Resource"><e:r>{i}</e:r></e:q></rdf:Description>\n'
        for i in range(n)
    )
    + "</rdf:RDF>\n",
    "jsonld": lambda n: json.dumps({
        "@context": {"e": EX, "p": {"@id": "e:p", "@language": "en"}},
        "@graph": [{"@id": f"e:s{i}", "p": f"v{i} text", "e:q": {"e:r": i}} for i in range(n)],
    }),
}


def reading(syntax):
    """A case that reads a document of one syntax both ways: as N-Quads text and as a dataset."""
    return Case(
        setup="",
        call=f'(_native.parse_rdf(document, "{syntax}", None), '
        f'_native.TargetData(document, "{syntax}", None))',
        inputs=lambda scale: {"document": RDF_DOCUMENTS[syntax](20_000 * scale)},
        budgets=[1, 2, 4, 8, 64],
        own_errors=False,
    )


CASES = {
    "compiling many shapes": Case(
        setup="",
        call='_native.CompiledShapes(shapes, "ttl", None, False, False, [])',
        inputs=many_shapes,
        budgets=[8, 16, 24, 32, 48, 256],
    ),
    "a node expression over large value sets": compiled_then(
        VALIDATE, union_of_path_values, [8, 16, 32, 36, 40, 44, 256], advanced=True
    ),
    "rule expansion": compiled_then(
        'compiled.expand(data, "nt", None, False, 1, 100, [], [])',
        rule_product,
        [4, 16, 32, 48, 56, 256],
        advanced=True,
    ),
    "validation with core shapes": compiled_then(
        VALIDATE, validation_workload_files, [1, 2, 3, 4, 5, 64]
    ),
    "validation with SPARQL-based shapes": compiled_then(
        VALIDATE, validation_workload_files, [2, 4, 6, 8, 9, 64], shapes="shapes_sparql"
    ),
    **{f"reading {syntax}": reading(syntax) for syntax in RDF_DOCUMENTS},
}


def acceptable(outcome, case):
    """A result, MemoryError, or, where the case allows, an error the engine reports on its own;
    not a crash, an exit status, nor a C++ exception that only the boundary's last resort
    caught."""
    if outcome in ("ok", "MemoryError"):
        return True
    return (case.own_errors and outcome.startswith(("ValueError: ", "RuntimeError: "))
            and "internal error" not in outcome)
