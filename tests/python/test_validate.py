"""CompiledShapes.validate and expand through the module: results, rule triples, option texts and errors."""
import pytest

from vexilo_brakka import _native

PREFIXES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
@prefix ex: <http://example.org/> .
"""

# Instances of ex:C need an ex:p; a rule marks every instance as seen.
SHAPES = PREFIXES + """
ex:S a sh:NodeShape ; sh:targetClass ex:C ;
  sh:property [ sh:path ex:p ; sh:minCount 1 ] ;
  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:seen ; sh:object true ] .
"""

DATA = PREFIXES + "ex:a a ex:C . ex:b a ex:C ; ex:p 1 ."

SEEN = '<http://example.org/{}> <http://example.org/seen> "true"^^<http://www.w3.org/2001/XMLSchema#boolean> .'

VALIDATE_DEFAULTS = dict(
    source=DATA, rdf_format="ttl", base=None, iterate_rules=False, max_rule_iterations=10,
    max_validation_depth=50, include_data=False, allow_infos=False, allow_warnings=False,
    abort_on_first=False, focus_nodes=[], use_shapes=[], namespaces=[("ex", "http://example.org/")],
)
EXPAND_DEFAULTS = dict(
    source=DATA, rdf_format="ttl", base=None, iterate_rules=False, max_rule_iterations=10,
    max_validation_depth=50, focus_nodes=[], use_shapes=[],
)


@pytest.fixture(scope="module")
def shapes():
    return _native.CompiledShapes(SHAPES, "ttl", None, True, False, [("ex", "http://example.org/")])


def validate(shapes, **changes):
    return shapes.validate(**{**VALIDATE_DEFAULTS, **changes})


def expand(shapes, **changes):
    return shapes.expand(**{**EXPAND_DEFAULTS, **changes})


def test_validate_returns_conformance_report_text_data_and_warnings(shapes):
    conforms, report, text, data, warnings = result = validate(shapes)
    assert type(result) is tuple and len(result) == 5
    assert conforms is False
    assert data is None
    assert warnings == []
    assert text.startswith(
        "Validation Report\nConforms: False\nResults (1):\n"
        "Constraint Violation in MinCountConstraintComponent "
        "(http://www.w3.org/ns/shacl#MinCountConstraintComponent):\n"
    )
    assert "\tFocus Node: ex:a\n\tResult Path: ex:p\n\tMessage: Less than 1 values on ex:a->ex:p\n" in text
    lines = report.splitlines()
    assert any(line.endswith('<http://www.w3.org/ns/shacl#ValidationReport> .') for line in lines)
    assert any(
        line.endswith('<http://www.w3.org/ns/shacl#conforms> "false"^^<http://www.w3.org/2001/XMLSchema#boolean> .')
        for line in lines
    )
    assert '<http://www.w3.org/ns/shacl#focusNode> <http://example.org/a> .' in report


def test_include_data_returns_the_data_with_what_the_rules_added(shapes):
    *_, data, _ = validate(shapes, include_data=True)
    lines = set(data.splitlines())
    assert SEEN.format("a") in lines and SEEN.format("b") in lines
    assert '<http://example.org/b> <http://example.org/p> "1"^^<http://www.w3.org/2001/XMLSchema#integer> .' in lines
    assert len(lines) == 5


def test_expand_returns_the_data_with_the_rule_triples_and_the_messages(shapes):
    result = expand(shapes)
    assert type(result) is tuple and len(result) == 2
    data, messages = result
    assert messages == []
    assert SEEN.format("a") in data.splitlines()
    data, _ = expand(shapes, focus_nodes=["http://example.org/b"])
    assert SEEN.format("b") in data.splitlines() and SEEN.format("a") not in data.splitlines()


def test_focus_nodes_and_use_shapes_restrict_the_run(shapes):
    conforms, _, text, _, _ = validate(shapes, focus_nodes=["http://example.org/b"])
    assert conforms is True and text == "Validation Report\nConforms: True\n"
    conforms, *_ = validate(shapes, use_shapes=["http://example.org/Other"])
    assert conforms is True


NOT_AN_IRI = "No scheme found in an absolute IRI"


@pytest.mark.parametrize(
    "changes,exception,message",
    [
        (dict(focus_nodes=["relative"]), ValueError, NOT_AN_IRI),
        (dict(use_shapes=["http://example.org/S", "relative"]), ValueError, NOT_AN_IRI),
        # The data is parsed first: its syntax error wins over a bad focus node.
        (
            dict(source="<http://e/s> <http://e/p> .", rdf_format="nt", focus_nodes=["relative"]),
            ValueError,
            "RDF parse error: Parser error at line 1 column 27: expected an object, found '.'",
        ),
        (dict(max_rule_iterations=0), ValueError, "max_rule_iterations must be positive"),
        (dict(max_validation_depth=0), RuntimeError, "Validation path too deep!\n"),
        (dict(base="no base"), ValueError, "Invalid base IRI: No scheme found in an absolute IRI"),
    ],
)
def test_validate_and_expand_refusals(shapes, changes, exception, message):
    for call in (validate, expand):
        if call is expand and "max_validation_depth" in changes:
            continue  # expansion evaluates no shape without a condition or filter
        with pytest.raises(Exception) as raised:
            call(shapes, **changes)
        assert type(raised.value) is exception
        assert str(raised.value) == message
        assert not hasattr(raised.value, "__notes__")


@pytest.mark.parametrize(
    "changes,exception,message,parameter",
    [
        (dict(iterate_rules=1), TypeError, "'int' object is not an instance of 'bool'", "iterate_rules"),
        (dict(max_rule_iterations=-1), OverflowError, None, "max_rule_iterations"),
        (dict(max_validation_depth=2**64), OverflowError, None, "max_validation_depth"),
        (dict(max_rule_iterations=1.5), TypeError, None, "max_rule_iterations"),
        (dict(focus_nodes="http://example.org/a"), TypeError, "Can't extract `str` to `Vec`", "focus_nodes"),
        (dict(use_shapes=[1]), TypeError, "'int' object is not an instance of 'str'", "use_shapes"),
        (dict(source=None), TypeError, "'None' is not an instance of 'str'", "source"),
    ],
)
def test_argument_errors_name_the_parameter(shapes, changes, exception, message, parameter):
    for call in (validate, expand):
        with pytest.raises(Exception) as raised:
            call(shapes, **changes)
        assert type(raised.value) is exception
        if message is not None:
            assert str(raised.value) == message
        assert raised.value.__notes__ == [f"while processing '{parameter}'"]


def test_validate_only_arguments_are_checked_in_signature_order(shapes):
    with pytest.raises(TypeError) as raised:
        validate(shapes, include_data=None, namespaces=[("ex",)], rdf_format="NOPE")
    assert raised.value.__notes__ == ["while processing 'include_data'"]
    with pytest.raises(TypeError) as raised:
        validate(shapes, namespaces=[("ex",)], rdf_format="NOPE")
    assert str(raised.value) == "expected tuple of length 2, but got tuple of length 1"
    assert raised.value.__notes__ == ["while processing 'namespaces'"]
    with pytest.raises(NotImplementedError) as raised:
        validate(shapes, rdf_format="NOPE")
    assert str(raised.value) == "Unsupported RDF format: NOPE"


def test_binding_errors_name_the_method(shapes):
    arguments = dict(VALIDATE_DEFAULTS)
    del arguments["namespaces"]
    with pytest.raises(TypeError) as raised:
        shapes.validate(**arguments)
    assert str(raised.value) == "CompiledShapes.validate() missing 1 required positional argument: 'namespaces'"
    with pytest.raises(TypeError) as raised:
        shapes.expand(*EXPAND_DEFAULTS.values(), True)
    assert str(raised.value) == "CompiledShapes.expand() takes 8 positional arguments but 9 were given"


def test_named_graph_data_is_validated_and_expanded_as_the_union(shapes):
    trig = PREFIXES + "ex:g { ex:a a ex:C . }"
    conforms, _, text, data, _ = validate(shapes, source=trig, rdf_format="trig", include_data=True)
    assert conforms is False and "\tFocus Node: ex:a\n" in text
    lines = set(data.splitlines())
    assert "<http://example.org/a> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://example.org/C> <http://example.org/g> ." in lines
    assert SEEN.format("a") in lines
    assert len(lines) == 2


def test_store_snapshot_strings_keep_their_explicit_datatype():
    shapes = _native.CompiledShapes(
        PREFIXES + 'ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:hasValue "x" ] .',
        "ttl", None, False, False, [],
    )
    line = '<http://example.org/a> <http://example.org/p> "x" .\n'
    arguments = {**VALIDATE_DEFAULTS, "source": line, "rdf_format": "nq"}
    assert shapes.validate(**arguments)[0] is True
    # The snapshot reads "x" as "x"^^xsd:string, which is not the simple literal of the shapes.
    assert shapes.validate(**{**arguments, "rdf_format": "oxigraph-nquads"})[0] is False


def test_compiling_refuses_named_graphs():
    with pytest.raises(ValueError) as raised:
        _native.CompiledShapes("<http://e/g> { <http://e/s> <http://e/p> <http://e/o> . }", "trig", None, False, False, [])
    assert str(raised.value).startswith("RDF parse error: ")
    assert "Named graphs are not allowed" in str(raised.value)
