"""TargetData, additions and infer's early destination check: the functions that read data texts."""
import pytest

from vexilo_brakka import _native

XSD = "http://www.w3.org/2001/XMLSchema#"


def lines(nquads):
    return set(nquads.splitlines())


class TestTargetData:
    QUAD = '<http://e/s> <http://e/p> "o" <http://e/g> .\n'

    def test_reads_data_with_named_graphs(self):
        assert type(_native.TargetData(self.QUAD, "nquads", None)) is _native.TargetData
        # The text is really read: the same quad is no N-Triples.
        with pytest.raises(ValueError) as raised:
            _native.TargetData(self.QUAD, "nt", None)
        assert str(raised.value) == (
            "RDF parse error: Parser error at line 1 column 31: expected '.', found '<'"
        )

    def test_subclasses_make_instances_of_the_subclass(self):
        class Snapshot(_native.TargetData):
            pass

        assert type(Snapshot("", "nt", None)) is Snapshot

    @pytest.mark.parametrize(
        "source,name,base,message",
        [
            (
                "<http://e/s> <http://e/p> .",
                "nt",
                None,
                "RDF parse error: Parser error at line 1 column 27: expected an object, found '.'",
            ),
            ("<s> <p> <o> .", "turtle", "not an iri", "Invalid base IRI: No scheme found in an absolute IRI"),
        ],
    )
    def test_bad_data_raises_value_error(self, source, name, base, message):
        with pytest.raises(ValueError) as raised:
            _native.TargetData(source, name, base)
        assert type(raised.value) is ValueError
        assert str(raised.value) == message


class TestAdditions:
    BEFORE = '<http://e/s> <http://e/p> "kept" .\n'

    def test_identical_graphs_add_nothing(self):
        assert _native.additions(self.BEFORE, "nquads", self.BEFORE) == ""

    def test_a_triple_moved_into_a_named_graph_counts_as_added(self):
        after = '<http://e/s> <http://e/p> "kept" <http://e/g> .\n<http://e/s> <http://e/p> "new" .\n'
        assert lines(_native.additions(self.BEFORE, "nt", after)) == lines(after)

    def test_after_is_always_nquads(self):
        with pytest.raises(ValueError) as raised:
            _native.additions(self.BEFORE, "nt", "@prefix e: <http://e/> .\n")
        assert str(raised.value) == (
            "RDF parse error: Parser error at line 1 column 1: expected a subject, found '@'"
        )

    def test_a_snapshot_before_does_not_match_a_simple_literal_after(self):
        assert _native.additions(self.BEFORE, "oxigraph-nquads", self.BEFORE) == self.BEFORE
        # The reader gives the simple form even where the text spells out xsd:string.
        explicit = f'<http://e/s> <http://e/p> "kept"^^<{XSD}string> .\n'
        assert _native.additions(self.BEFORE, "oxigraph-nquads", explicit) == self.BEFORE
        tagged = '<http://e/s> <http://e/p> "kept"@en .\n'
        assert _native.additions(tagged, "oxigraph-nquads", tagged) == ""


def test_infer_checks_the_destination_before_reading_the_data():
    with pytest.raises(ValueError) as raised:
        _native.infer("this is not RDF", "nt", "rdfs", "relative")
    assert type(raised.value) is ValueError
    assert str(raised.value) == "No scheme found in an absolute IRI"
