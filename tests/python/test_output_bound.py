"""The bound on what one validation puts out (10 million report triples; 1 GiB of report text and
warnings): ordinary reports are given whole, and inputs whose report, text or warnings grow much
faster than they do end in the bound's error in seconds, each in a process of its own."""
import json

import pytest
from isolated import SANITIZED, run_python

from vexilo_brakka import _native

PREFIXES = """
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
"""
LIST_SHAPES = PREFIXES + """
ex:S sh:targetSubjectsOf rdf:first ; sh:property [ sh:path rdf:first ; sh:datatype xsd:integer ] .
"""


def validate(shapes, data, depth=50):
    compiled = _native.CompiledShapes(shapes, "ttl", None, False, False, [])
    conforms, report, text, _, warnings = compiled.validate(
        data, "ttl", None, False, 10, depth, False, False, False, False, [], [], [])
    return {"conforms": conforms, "results": text.count("\n\tSeverity: "),
            "warnings": len(warnings)}


def test_the_report_of_a_long_list_is_given_whole():
    # Each failing cell's focus node brings the rest of the list into the report: 105,604 triples.
    data = PREFIXES + "ex:a ex:list ( " + " ".join(f'"m{i}"' for i in range(320)) + " ) ."
    assert validate(LIST_SHAPES, data) == {"conforms": False, "results": 320, "warnings": 0}


def node_diamond(n):
    """ex:S0 has sh:node ex:T0 and ex:U0, each of them sh:node ex:S1, and so on; the last shape
    fails: one result whose details reach it along 2^n paths."""
    shapes = PREFIXES + "ex:S0 sh:targetNode ex:a .\n"
    for i in range(n):
        shapes += (f"ex:S{i} sh:node ex:T{i}, ex:U{i} .\n"
                   f"ex:T{i} sh:node ex:S{i + 1} .\nex:U{i} sh:node ex:S{i + 1} .\n")
    return shapes + f"ex:S{n} sh:class ex:C .\n", PREFIXES + "ex:a ex:p 1 .", 50


def blank_node_dag(depth):
    """A failing value that is the root of _:b0, each _:bi pointing to _:bi+1 three times: its
    description in the text repeats the last node 3^depth times."""
    shapes = PREFIXES + ("ex:S sh:targetNode ex:a ; "
                         "sh:property [ sh:path ex:v ; sh:datatype xsd:integer ] .")
    data = PREFIXES + "ex:a ex:v _:b0 .\n" + "".join(
        f"_:b{i} ex:p0 _:b{i + 1} ; ex:p1 _:b{i + 1} ; ex:p2 _:b{i + 1} .\n" for i in range(depth))
    return shapes, data, 50


def recursion_after_a_chain(length, focus_nodes, name_length):
    """Focus nodes that each walk a chain of shapes with long names into a repetition: every focus
    node adds a warning that names the whole chain."""
    def name(i):
        return f"<http://example.org/{'s' * name_length}{i}>"
    targets = ", ".join(f"ex:f{i}" for i in range(focus_nodes))
    shapes = PREFIXES + f"{name(0)} sh:targetNode {targets} .\n"
    shapes += "".join(f"{name(i)} sh:node {name(i + 1)} .\n" for i in range(length))
    shapes += f"{name(length)} sh:node {name(length)} .\n"
    return shapes, "", length + 10


@pytest.mark.skipif(SANITIZED, reason="the bound is met after millions of triples or a gigabyte "
                                      "of text; the engine tests show it with small limits")
@pytest.mark.parametrize("case,error", [
    ("node_diamond(20)", "its graph would exceed 10000000 triples"),
    ("blank_node_dag(20)", "its text and warnings would exceed 1073741824 bytes"),
    ("recursion_after_a_chain(200, 10_000, 500)",
     "its text and warnings would exceed 1073741824 bytes"),
])
def test_output_growing_faster_than_its_input_ends_in_the_bound(case, error):
    result = json.loads(run_python(f"""
import json
from test_output_bound import *
shapes, data, depth = {case}
try:
    print(json.dumps(validate(shapes, data, depth)))
except RuntimeError as error:
    print(json.dumps(str(error)))
"""))
    assert result == "Validation report too large: " + error
