"""CompiledShapes.shape_nodes, targeting_index and focus_nodes over TargetData snapshots."""
import json

import pytest

from vexilo_brakka import _native

from isolated import run_isolated

SHAPES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
ex:ByClass a sh:NodeShape ; sh:targetClass ex:C .
ex:ByNode a sh:NodeShape ; sh:targetNode ex:a, "lit" .
ex:Off a sh:NodeShape ; sh:targetNode ex:a ; sh:deactivated true .
_:prop a sh:PropertyShape ; sh:path ex:p ; sh:targetNode ex:a .
ex:BySparql a sh:NodeShape ; sh:target [ a sh:SPARQLTarget ;
  sh:select "SELECT ?this WHERE { ?this <http://example.org/p> ?any }" ] .
"""

# ex:b is an instance of ex:C only in a named graph; the snapshot sees the union.
DATA = """@prefix ex: <http://example.org/> .
ex:a a ex:C ; ex:p 1 .
ex:g { ex:b a ex:C . }
"""


@pytest.fixture(scope="module")
def shapes():
    return _native.CompiledShapes(SHAPES, "ttl", None, True, False, [])


@pytest.fixture(scope="module")
def data():
    return _native.TargetData(DATA, "trig", None)


def triples(nquads):
    return {tuple(line[: -len(" .")].split(" ")) for line in nquads.splitlines()}


def test_shape_nodes_lists_every_shape_in_index_order(shapes):
    nodes = shapes.shape_nodes()
    assert nodes == sorted(nodes)
    assert nodes[:5] == [
        "<http://example.org/ByClass>",
        "<http://example.org/ByNode>",
        "<http://example.org/BySparql>",
        "<http://example.org/Off>",
        "_:prop",
    ]


def target(shape, node):
    return (f"<http://example.org/{shape}>", "<urn:vexilo-brakka:target>", node)


A, B = "<http://example.org/a>", "<http://example.org/b>"


@pytest.mark.parametrize(
    "skip,expected",
    [
        # Property shapes and deactivated shapes never target; SPARQL targets do.
        ([], {target("ByClass", A), target("ByClass", B), target("ByNode", A), target("ByNode", '"lit"'),
              target("BySparql", A)}),
        (["<http://example.org/ByNode>"], {target("ByClass", A), target("ByClass", B), target("BySparql", A)}),
        (["<http://example.org/ByNode>", "http://example.org/ByClass", "<http://example.org/Nothing>"],
         {target("ByClass", A), target("ByClass", B), target("BySparql", A)}),
        (("<http://example.org/ByClass>", "<http://example.org/BySparql>"), {target("ByNode", A), target("ByNode", '"lit"')}),
    ],
)
def test_targeting_index(shapes, data, skip, expected):
    assert triples(shapes.targeting_index(data, skip)) == expected


@pytest.mark.parametrize(
    "node,advanced,expected",
    [
        ("<http://example.org/ByClass>", False, {A, B}),
        ("<http://example.org/ByNode>", False, {A, '"lit"'}),
        ("<http://example.org/BySparql>", False, set()),
        ("<http://example.org/BySparql>", True, {A}),
        # Deactivated and property shapes are answered like any other.
        ("<http://example.org/Off>", False, {A}),
        ("_:prop", False, {A}),
    ],
)
def test_focus_nodes(shapes, data, node, advanced, expected):
    lines = triples(shapes.focus_nodes(node, data, advanced))
    assert lines == {("<urn:vexilo-brakka:inspection>", "<urn:vexilo-brakka:focus>", n) for n in expected}


@pytest.mark.parametrize("node", ["http://example.org/ByClass", "<http://example.org/Nothing>", ""])
def test_focus_nodes_of_an_unknown_shape(shapes, data, node):
    with pytest.raises(ValueError) as raised:
        shapes.focus_nodes(node, data, False)
    assert str(raised.value) == f"Unknown shape: {node}"


def test_snapshots_are_required_and_subclasses_accepted(shapes):
    with pytest.raises(TypeError) as raised:
        shapes.targeting_index(DATA, [])
    assert str(raised.value) == "'str' object is not an instance of 'TargetData'"
    assert raised.value.__notes__ == ["while processing 'data'"]
    with pytest.raises(TypeError) as raised:
        shapes.focus_nodes("<http://example.org/ByNode>", None, False)
    assert raised.value.__notes__ == ["while processing 'data'"]
    with pytest.raises(TypeError) as raised:
        shapes.targeting_index(_native.TargetData("", "nt", None), "<http://example.org/ByNode>")
    assert raised.value.__notes__ == ["while processing 'skip'"]

    class Snapshot(_native.TargetData):
        pass

    assert triples(shapes.focus_nodes("<http://example.org/ByNode>", Snapshot(DATA, "trig", None), False)) == {
        ("<urn:vexilo-brakka:inspection>", "<urn:vexilo-brakka:focus>", A),
        ("<urn:vexilo-brakka:inspection>", "<urn:vexilo-brakka:focus>", '"lit"'),
    }


BLANK_TARGET = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
ex:S sh:targetNode _:x ; sh:nodeKind sh:IRI ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .
"""


def test_shapes_graph_blank_nodes_get_the_same_labels_on_every_call_and_in_every_process():
    # The answers that name _:x: focus_nodes, targeting_index, and the report's focus nodes and
    # values (its result nodes are fresh blank nodes, so only those objects are compared).
    code = """
        answers = []
        shapes = _native.CompiledShapes(shapes_text, "ttl", None, True, False, [])
        data_text = "<http://example.org/a> <http://example.org/p> _:x ."
        snapshot = _native.TargetData(data_text, "nt", None)
        for _ in range(2):
            report = shapes.validate(data_text, "nt", None, False, 1, 50, False, False, False,
                                     False, [], [], [])[1]
            answers.append([
                shapes.focus_nodes("<http://example.org/S>", snapshot, False),
                shapes.targeting_index(snapshot, []),
                sorted(line.split(" ")[2] for line in report.splitlines()
                       if "#focusNode>" in line or "#value>" in line),
            ])
        print(json.dumps(answers))
        """
    first = json.loads(run_isolated(code, shapes_text=BLANK_TARGET)[0])
    second = json.loads(run_isolated(code, shapes_text=BLANK_TARGET)[0])
    assert first[0] == first[1] == second[0] == second[1]
    focus, index, in_report = first[0]
    label = focus.split(" ")[2]
    assert label.startswith("_:") and label != "_:x"
    assert index == f"<http://example.org/S> <urn:vexilo-brakka:target> {label} .\n"
    # sh:nodeKind names it as focus node and value, sh:minCount as focus node.
    assert in_report == [label] * 3


MANY_TARGETS = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
ex:S sh:targetClass ex:C ; sh:property [ sh:path ex:p ; sh:minCount 1 ] , [ sh:path ex:q ] .
ex:T sh:targetClass ex:C .
"""


def test_target_answers_and_shape_nodes_are_the_same_text_in_every_process():
    # Hash tables are seeded afresh in each process, and anonymous shapes-graph nodes are labelled
    # by the reader: neither may show in the texts.
    code = """
        shapes = _native.CompiledShapes(shapes_text, "ttl", None, False, False, [])
        rdf_type = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>"
        data_text = "".join(f"<http://example.org/n{i}> {rdf_type} <http://example.org/C> .\\n"
                            for i in range(50))
        snapshot = _native.TargetData(data_text, "nt", None)
        print(json.dumps([shapes.shape_nodes(), shapes.targeting_index(snapshot, [])]))
        """
    first = json.loads(run_isolated(code, shapes_text=MANY_TARGETS)[0])
    second = json.loads(run_isolated(code, shapes_text=MANY_TARGETS)[0])
    assert first == second
    assert len(first[0]) == 4 and len(first[1].splitlines()) == 100
