"""Binding and conversion of arguments: exact TypeError texts, notes, and the order of checks."""
import collections.abc
import sys

import pytest

from vexilo_brakka import _native

N = _native


def raised(call):
    with pytest.raises(Exception) as info:
        call()
    return info.value


BINDING_ERRORS = [
    (lambda: N.parse_rdf("", "nt"), "parse_rdf() missing 1 required positional argument: 'base'"),
    (
        lambda: N.parse_rdf(""),
        "parse_rdf() missing 2 required positional arguments: 'rdf_format' and 'base'",
    ),
    (
        lambda: N.infer(),
        "infer() missing 3 required positional arguments: 'source', 'rdf_format', and 'mode'",
    ),
    (
        lambda: N.parse_rdf("", "nt", None, None),
        "parse_rdf() takes 3 positional arguments but 4 were given",
    ),
    (
        lambda: N.infer("", "nt", "", None, None),
        "infer() takes from 3 to 4 positional arguments but 5 were given",
    ),
    (
        lambda: N.parse_rdf("", "nt", None, format="nt"),
        "parse_rdf() got an unexpected keyword argument 'format'",
    ),
    (
        lambda: N.parse_rdf("", "nt", source=""),
        "parse_rdf() got multiple values for argument 'source'",
    ),
    (
        lambda: N.additions("", after="", rdf_format="nt", before=""),
        "additions() got multiple values for argument 'before'",
    ),
    (lambda: N.TargetData("", "nt"), "TargetData.__new__() missing 1 required positional argument: 'base'"),
    (
        lambda: N.CompiledShapes("", "nt", None, True, True, [], extra=1),
        "CompiledShapes.__new__() got an unexpected keyword argument 'extra'",
    ),
]


@pytest.mark.parametrize("call,message", BINDING_ERRORS)
def test_binding_errors_are_type_errors_without_a_note(call, message):
    error = raised(call)
    assert type(error) is TypeError
    assert str(error) == message
    assert not hasattr(error, "__notes__")


def test_every_parameter_binds_by_keyword():
    error = raised(lambda: N.parse_rdf(base=None, rdf_format="nope", source=""))
    assert str(error) == "Unsupported RDF format: nope"
    error = raised(lambda: N.infer(mode="", rdf_format="nope", source="", destination=None))
    assert str(error) == "Unsupported RDF format: nope"


SHAPES = ("", "ttl", None, True, False, [])


def shapes_with(index, value):
    arguments = list(SHAPES)
    arguments[index] = value
    return lambda: N.CompiledShapes(*arguments)


CONVERSION_ERRORS = [
    (lambda: N.parse_rdf(1, "nt", None), "'int' object is not an instance of 'str'", "source"),
    (lambda: N.parse_rdf(None, "nt", None), "'None' is not an instance of 'str'", "source"),
    (lambda: N.parse_rdf("", b"nt", None), "'bytes' object is not an instance of 'str'", "rdf_format"),
    (lambda: N.parse_rdf("", "nt", 1.5), "'float' object is not an instance of 'str'", "base"),
    (lambda: N.infer("", "nt", None), "'None' is not an instance of 'str'", "mode"),
    (lambda: N.infer("", "nt", "", 3), "'int' object is not an instance of 'str'", "destination"),
    (lambda: N.additions("", "nt", ["x"]), "'list' object is not an instance of 'str'", "after"),
    (lambda: N.inoculate("", "nt", None), "'None' is not an instance of 'str'", "ontology"),
    (lambda: N.query("", "nt", 7), "'int' object is not an instance of 'str'", "query"),
    (lambda: N.TargetData("", "nt", 0), "'int' object is not an instance of 'str'", "base"),
    (shapes_with(3, 1), "'int' object is not an instance of 'bool'", "advanced"),
    (shapes_with(4, None), "'None' is not an instance of 'bool'", "numeric_booleans"),
    (shapes_with(5, "ab"), "Can't extract `str` to `Vec`", "namespaces"),
    (shapes_with(5, 5), "'int' object is not an instance of 'Sequence'", "namespaces"),
    (shapes_with(5, [["a", "b"]]), "'list' object is not an instance of 'tuple'", "namespaces"),
    (
        shapes_with(5, [("a", "b", "c")]),
        "expected tuple of length 2, but got tuple of length 3",
        "namespaces",
    ),
    (shapes_with(5, [("a", 1)]), "'int' object is not an instance of 'str'", "namespaces"),
]


@pytest.mark.parametrize("call,message,parameter", CONVERSION_ERRORS)
def test_conversion_errors_name_the_parameter_in_a_note(call, message, parameter):
    error = raised(call)
    assert type(error) is TypeError
    assert str(error) == message
    assert error.__notes__ == [f"while processing '{parameter}'"]


def test_the_first_failing_argument_wins_and_arguments_come_before_the_format():
    error = raised(lambda: N.parse_rdf(1, 2, 3))
    assert error.__notes__ == ["while processing 'source'"]
    error = raised(lambda: N.parse_rdf("", "NOPE", 3))
    assert type(error) is TypeError
    assert error.__notes__ == ["while processing 'base'"]


def test_lone_surrogates_fail_conversion_with_the_note():
    error = raised(lambda: N.parse_rdf("\ud800", "nt", None))
    assert type(error) is UnicodeEncodeError
    assert str(error) == "'utf-8' codec can't encode character '\\ud800' in position 0: surrogates not allowed"
    assert error.__notes__ == ["while processing 'source'"]


def test_flags_accept_numpy_bools():
    import numpy  # installed by scripts/install-deps.sh; a missing numpy fails here, not skips

    error = raised(lambda: N.CompiledShapes("", "NOPE", None, numpy.bool_(True), numpy.bool_(False), []))
    # Past the flags, the format is the first argument refused.
    assert type(error) is NotImplementedError
    assert str(error) == "Unsupported RDF format: NOPE"
    error = raised(lambda: N.CompiledShapes("", "NOPE", None, numpy.int8(1), False, []))
    assert type(error) is TypeError
    assert str(error) == "'int8' object is not an instance of 'bool'"
    assert error.__notes__ == ["while processing 'advanced'"]


def test_sequences_of_pairs_accept_any_sequence():
    error = raised(lambda: N.CompiledShapes("", "NOPE", None, True, False, (("ex", "http://e/"),)))
    assert type(error) is NotImplementedError
    assert str(error) == "Unsupported RDF format: NOPE"


class LyingLength(collections.abc.Sequence):
    """A sequence whose __len__ claims far more items than it holds."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return sys.maxsize

    def __getitem__(self, index):
        return self.items[index]


def test_sequences_are_read_item_by_item_whatever_their_length_claims():
    shapes = N.CompiledShapes(
        "@prefix sh: <http://www.w3.org/ns/shacl#> . @prefix e: <http://e/> .\n"
        "e:S a sh:NodeShape ; sh:targetClass e:C ; sh:class e:D .",
        "ttl", None, True, False, LyingLength([("e", "http://e/")]),
    )
    data = "<http://e/a> a <http://e/C> . <http://e/b> a <http://e/C> ."

    def report(focus_nodes, use_shapes, namespaces):
        return shapes.validate(data, "ttl", None, False, 1, 10, False, False, False, False,
                               focus_nodes, use_shapes, namespaces)

    honest = report(["http://e/a"], ["http://e/S"], [("e", "http://e/")])
    assert honest[0] is False
    assert "Focus Node: e:a" in honest[2] and "e:b" not in honest[2]
    lying = report(
        LyingLength(["http://e/a"]), LyingLength(["http://e/S"]), LyingLength([("e", "http://e/")])
    )
    # The report graph's blank nodes are fresh each run; the text and the warnings are not.
    assert (lying[0], lying[2:]) == (honest[0], honest[2:])
    assert len(lying[1].splitlines()) == len(honest[1].splitlines())


@pytest.mark.parametrize("name", ["TTL", " ttl", "ttl ", "Turtle", "", "n-triples", "oxigraph"])
def test_unknown_format_names_are_refused_exactly_as_given(name):
    for call in (
        lambda: N.parse_rdf("", name, None),
        lambda: N.additions("", name, ""),
        lambda: N.infer("", name, ""),
        lambda: N.inoculate("", name, ""),
        lambda: N.query("", name, ""),
        lambda: N.TargetData("", name, None),
        lambda: N.CompiledShapes("", name, None, True, True, []),
    ):
        error = raised(call)
        assert type(error) is NotImplementedError
        assert str(error) == f"Unsupported RDF format: {name}"
