"""infer: RDFS and OWL RL inference over a data text, returned as N-Quads."""
import pytest

from vexilo_brakka import _native

EX = "http://example.org/"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
OWL = "http://www.w3.org/2002/07/owl#"

DATA = f"""<{EX}a> <{RDF}type> <{EX}C> <{EX}g> .
<{EX}C> <{RDFS}subClassOf> <{EX}D> .
"""


def lines(nquads):
    return set(nquads.splitlines())


@pytest.mark.parametrize("mode", ["", "none"])
def test_no_inference_returns_the_data_rewritten(mode):
    assert lines(_native.infer(DATA, "nquads", mode)) == lines(DATA)


@pytest.mark.parametrize("mode", ["RDFS", "OWLRL", "rdfs+owl"])
def test_unknown_modes_raise_not_implemented(mode):
    with pytest.raises(NotImplementedError) as raised:
        _native.infer(DATA, "nquads", mode)
    assert str(raised.value) == "Unsupported feature: inference: " + mode


def test_rdfs_adds_to_the_default_graph_and_keeps_named_graphs():
    out = lines(_native.infer(DATA, "nquads", "rdfs"))
    assert lines(DATA) <= out
    assert f"<{EX}a> <{RDF}type> <{EX}D> ." in out
    assert f"<{EX}a> <{RDF}type> <{EX}C> ." not in out


def test_a_destination_receives_every_new_triple():
    out = lines(_native.infer(DATA, "nquads", "rdfs", f"{EX}inferred"))
    new = out - lines(DATA)
    assert f"<{EX}a> <{RDF}type> <{EX}D> <{EX}inferred> ." in new
    assert all(line.endswith(f"<{EX}inferred> .") for line in new)
    assert f"<{EX}a> <{RDF}type> <{EX}C> <{EX}inferred> ." not in new


def test_owl_rl_follows_property_chains():
    turtle = f"""@prefix ex: <{EX}> . @prefix owl: <{OWL}> .
ex:P owl:propertyChainAxiom (ex:p ex:q) . ex:a ex:p ex:b . ex:b ex:q ex:c ."""
    assert f"<{EX}a> <{EX}P> <{EX}c> ." in lines(_native.infer(turtle, "turtle", "owlrl"))


def test_list_rule_errors_raise_value_error():
    turtle = f"""@prefix ex: <{EX}> . @prefix owl: <{OWL}> .
ex:P owl:propertyChainAxiom (ex:p "q") ."""
    with pytest.raises(ValueError) as raised:
        _native.infer(turtle, "turtle", "both")
    assert str(raised.value) == "Property chain members must be IRIs"
