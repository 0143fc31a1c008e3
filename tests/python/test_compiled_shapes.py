"""CompiledShapes: the constructor (parsing, compilation, error mapping) and shape_nodes()."""
import pytest

from vexilo_brakka import _native as N

PREFIXES = """
@prefix ex: <http://example.org/> .
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
"""


def compile_shapes(body, rdf_format="ttl", base=None, advanced=False, numeric_booleans=True, namespaces=()):
    return N.CompiledShapes(PREFIXES + body, rdf_format, base, advanced, numeric_booleans, list(namespaces))


def raised(call):
    with pytest.raises(Exception) as info:
        call()
    return info.value


def test_shape_nodes_lists_every_shape_in_index_order():
    compiled = compile_shapes(
        """
        _:z a sh:NodeShape ; sh:property _:a .
        _:a sh:path ex:p .
        ex:b a sh:NodeShape ; sh:deactivated true ; sh:property [ sh:path ex:q ] .
        ex:a\\/b a sh:PropertyShape ; sh:path ex:p .
        ex:B sh:targetNode ex:x .
        ex:a sh:node ex:b .
        """
    )
    nodes = compiled.shape_nodes()
    # Byte order of the N-Triples texts: ">" after "/", capitals first, blank nodes last.
    assert nodes[:4] == [
        "<http://example.org/B>",
        "<http://example.org/a/b>",
        "<http://example.org/a>",
        "<http://example.org/b>",
    ]
    assert len(nodes) == 7
    blank = nodes[4:]
    assert blank == sorted(blank)
    assert all(node.startswith("_:") for node in blank)
    assert {"_:a", "_:z"} < set(blank)
    # Every call makes a new list.
    nodes.clear()
    assert len(compiled.shape_nodes()) == 7


def test_an_empty_shapes_graph_has_no_shapes():
    assert compile_shapes("").shape_nodes() == []


def test_constructor_binds_by_keyword_and_resolves_against_the_base():
    compiled = N.CompiledShapes(
        namespaces=[],
        numeric_booleans=False,
        advanced=False,
        base="http://example.org/dir/",
        rdf_format="turtle",
        source=PREFIXES + "<S> a sh:NodeShape .",
    )
    assert compiled.shape_nodes() == ["<http://example.org/dir/S>"]


def test_formats_other_than_turtle():
    ntriples = '<http://e/S> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://www.w3.org/ns/shacl#NodeShape> .\n'
    for name in ("nt", "ntriples", "nq", "nquads", "oxigraph-nquads", "trig"):
        assert N.CompiledShapes(ntriples, name, None, False, True, []).shape_nodes() == ["<http://e/S>"], name
    # The store-snapshot reading does not apply to shapes: a plain string literal stays plain.
    literal_shape = '<http://e/S> <http://www.w3.org/ns/shacl#node> "lit" .\n'
    for name in ("nq", "oxigraph-nquads"):
        error = raised(lambda: N.CompiledShapes(literal_shape, name, None, False, True, []))
        assert type(error) is ValueError
        assert str(error) == 'Expected a shape IRI or blank node, got "lit"'


def test_named_graphs_are_refused_by_the_reader():
    for text, name in (
        (PREFIXES + "ex:g { ex:S a sh:NodeShape . }", "trig"),
        ("<http://e/S> <http://e/p> <http://e/o> <http://e/g> .\n", "nquads"),
    ):
        error = raised(lambda: N.CompiledShapes(text, name, None, False, True, []))
        assert type(error) is ValueError
        assert str(error).startswith("RDF parse error: ")
        assert "Named graphs are not allowed" in str(error)


def test_a_default_graph_trig_document_compiles():
    assert compile_shapes("{ ex:S a sh:NodeShape . }", rdf_format="trig").shape_nodes() == [
        "<http://example.org/S>"
    ]


ENGINE_ERRORS = [
    ("ex:S a sh:NodeShape ; sh:foo 1 .", False, NotImplementedError, "Unsupported feature: sh:foo on <http://example.org/S>"),
    (
        "ex:S a sh:NodeShape ; sh:rule [ a sh:TripleRule ] .",
        False,
        NotImplementedError,
        "Unsupported feature: sh:rule requires advanced=True",
    ),
    (
        "ex:S a sh:NodeShape ; sh:expression ex:x .",
        False,
        NotImplementedError,
        "Unsupported feature: sh:expression requires advanced=True",
    ),
    ("ex:S a sh:NodeShape ; sh:target [ ] .", True, NotImplementedError, "Unsupported feature: target type on _:"),
    ("ex:S a sh:NodeShape ; sh:minCount 1 .", False, ValueError, "sh:minCount requires a property shape"),
    ("ex:S a sh:NodeShape ; sh:order \"1\" .", False, ValueError, "sh:order must be numeric on <http://example.org/S>"),
    (
        'ex:S a sh:NodeShape ; sh:sparql [ sh:select "SELECT $this { $this ?p ?o MINUS { $this ?p 1 } }" ] .',
        False,
        N.ValidationFailure,
        "SHACL validation failure: SPARQL constraints cannot use MINUS",
    ),
    ("ex:S a sh:NodeShape", False, ValueError, "RDF parse error: "),
    ("", False, ValueError, "Invalid base IRI: "),
]


@pytest.mark.parametrize("body,advanced,exception,message", ENGINE_ERRORS)
def test_engine_errors_raise_their_python_exceptions(body, advanced, exception, message):
    base = "not an iri" if message.startswith("Invalid base IRI") else None
    error = raised(lambda: compile_shapes(body, base=base, advanced=advanced))
    assert type(error) is exception
    if message.endswith(": ") or message.endswith("_:"):
        assert str(error).startswith(message)
    else:
        assert str(error) == message
    assert not hasattr(error, "__notes__")


def test_the_flags_reach_compilation_in_their_places():
    # Deactivated only when "1" counts as true; the report then shows the class violation.
    shapes = 'ex:S a sh:NodeShape ; sh:targetNode ex:x ; sh:class ex:C ; sh:deactivated "1"^^xsd:boolean .'
    for numeric_booleans, conforms in ((True, True), (False, False)):
        compiled = compile_shapes(shapes, numeric_booleans=numeric_booleans)
        result = compiled.validate("", "ttl", None, False, 1, 100, False, False, False, False, [], [], [])
        assert result[0] is conforms, numeric_booleans
    # The namespaces serve the SPARQL texts of the shapes graph.
    target = 'ex:S sh:target [ a sh:SPARQLTarget ; sh:select "SELECT ?this WHERE { ?this a ex:C }" ] .'
    compiled = compile_shapes(target, advanced=True, namespaces=[("ex", "http://example.org/")])
    assert compiled.shape_nodes() == ["<http://example.org/S>"]
    error = raised(lambda: compile_shapes(target, advanced=True))
    assert type(error) is ValueError
    assert str(error).startswith("SPARQL parse error: ")


CONVERSION_ERRORS = [
    (lambda: N.CompiledShapes(1, "ttl", None, False, True, []), "'int' object is not an instance of 'str'", "source"),
    (lambda: N.CompiledShapes("", None, None, False, True, []), "'None' is not an instance of 'str'", "rdf_format"),
    (lambda: N.CompiledShapes("", "ttl", b"x", False, True, []), "'bytes' object is not an instance of 'str'", "base"),
    # The first failing argument wins, before the format is looked at.
    (lambda: N.CompiledShapes("", "NOPE", None, 0, 0, 0), "'int' object is not an instance of 'bool'", "advanced"),
]


@pytest.mark.parametrize("call,message,parameter", CONVERSION_ERRORS)
def test_conversion_errors_carry_the_parameter_note(call, message, parameter):
    error = raised(call)
    assert type(error) is TypeError
    assert str(error) == message
    assert error.__notes__ == [f"while processing '{parameter}'"]
