"""inoculate: the ontology is always N-Triples and its selected content lands in the data."""
import pytest

from vexilo_brakka import _native

RDFS = "http://www.w3.org/2000/01/rdf-schema#"
DATA = '<http://e/x> <http://e/name> "x" .\n'
ONTOLOGY = (
    f"<http://e/C> <{RDFS}subClassOf> <http://e/D> .\n"
    '<http://e/unrelated> <http://e/p> "not schema" .\n'
)


def test_copies_schema_statements_into_the_data():
    nquads = _native.inoculate(DATA, "ntriples", ONTOLOGY)
    assert set(nquads.splitlines()) == {
        DATA.strip(),
        f"<http://e/C> <{RDFS}subClassOf> <http://e/D> .",
    }


def test_reads_the_ontology_as_ntriples_whatever_the_data_format():
    quads = '<http://e/x> <http://e/name> "x" <http://e/g> .\n'
    assert f"<http://e/C> <{RDFS}subClassOf> <http://e/D> ." in _native.inoculate(
        quads, "nquads", ONTOLOGY
    ).splitlines()
    with pytest.raises(ValueError) as raised:
        _native.inoculate(DATA, "nt", "@prefix e: <http://e/> .\n")
    assert str(raised.value) == (
        "RDF parse error: Parser error at line 1 column 1: expected a subject, found '@'"
    )
