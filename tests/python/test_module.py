"""The module's surface: what it registers, in which order, and the exception it defines."""
import pytest

from vexilo_brakka import _native

FUNCTION_SIGNATURES = {
    "parse_rdf": "(source, rdf_format, base)",
    "additions": "(before, rdf_format, after)",
    "infer": "(source, rdf_format, mode, destination=None)",
    "inoculate": "(source, rdf_format, ontology)",
    "query": "(source, rdf_format, query)",
}

METHOD_SIGNATURES = {
    "shape_nodes": "($self)",
    "targeting_index": "($self, data, skip)",
    "focus_nodes": "($self, node, data, advanced)",
    "validate": "($self, source, rdf_format, base, iterate_rules, max_rule_iterations, "
    "max_validation_depth, include_data, allow_infos, allow_warnings, abort_on_first, "
    "focus_nodes, use_shapes, namespaces)",
    "expand": "($self, source, rdf_format, base, iterate_rules, max_rule_iterations, "
    "max_validation_depth, focus_nodes, use_shapes)",
}


def test_registers_its_names_in_order():
    own = [name for name in vars(_native) if not name.startswith("__")]
    assert own == [
        "CompiledShapes",
        "TargetData",
        "parse_rdf",
        "additions",
        "infer",
        "inoculate",
        "query",
        "ValidationFailure",
    ]


@pytest.mark.parametrize("name,signature", FUNCTION_SIGNATURES.items())
def test_functions_carry_text_signatures_and_no_docstring(name, signature):
    function = getattr(_native, name)
    assert function.__text_signature__ == signature
    assert function.__doc__ is None


def test_classes_carry_their_signatures_and_docstrings():
    assert _native.TargetData.__text_signature__ == "(source, rdf_format, base)"
    assert _native.TargetData.__doc__ == (
        "Immutable data snapshot with a precomputed default-union view."
    )
    assert _native.CompiledShapes.__text_signature__ == (
        "(source, rdf_format, base, advanced, numeric_booleans, namespaces)"
    )
    assert not _native.CompiledShapes.__doc__
    methods = [name for name in vars(_native.CompiledShapes) if not name.startswith("__")]
    assert methods == list(METHOD_SIGNATURES)
    for name, signature in METHOD_SIGNATURES.items():
        method = getattr(_native.CompiledShapes, name)
        assert method.__text_signature__ == signature
        assert method.__doc__ is None


def test_classes_are_immutable():
    for cls in (_native.TargetData, _native.CompiledShapes):
        with pytest.raises(TypeError):
            cls.extra = 1


def test_validation_failure_is_a_value_error_created_once():
    failure = _native.ValidationFailure
    assert failure.__mro__[1:] == ValueError.__mro__
    assert f"{failure.__module__}.{failure.__qualname__}" == "_native.ValidationFailure"
    assert failure.__doc__ is None
    with pytest.raises(ValueError):
        raise failure("caught by a ValueError handler")
    import importlib

    assert importlib.reload(_native).ValidationFailure is failure
