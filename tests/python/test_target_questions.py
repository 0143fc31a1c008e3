"""CompiledShapes.shape_nodes, targeting_index and focus_nodes over TargetData snapshots."""
import pytest

from vexilo_brakka import _native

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
