"""parse_rdf: every format name, document order, the snapshot rule, prefixes, base IRIs, errors."""
import threading

import pytest

from vexilo_brakka import _native

XSD = "http://www.w3.org/2001/XMLSchema#"

TURTLE = '@prefix e: <http://e/> .\ne:s e:p "o" .\n'
TRIG = '@prefix e: <http://e/> .\ne:g { e:s e:p "o" . }\n'
NTRIPLES = '<http://e/s> <http://e/p> "o" .\n'
NQUADS = '<http://e/s> <http://e/p> "o" <http://e/g> .\n'
RDFXML = """<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="http://e/">
  <rdf:Description rdf:about="http://e/s"><e:p>o</e:p></rdf:Description>
</rdf:RDF>
"""
JSONLD = '{"@context": {"e": "http://e/"}, "@id": "e:s", "e:p": "o"}'

DEFAULT_LINE = '<http://e/s> <http://e/p> "o" .\n'
NAMED_LINE = '<http://e/s> <http://e/p> "o" <http://e/g> .\n'

EVERY_FORMAT = [
    ("n3", TURTLE, DEFAULT_LINE),
    ("ttl", TURTLE, DEFAULT_LINE),
    ("turtle", TURTLE, DEFAULT_LINE),
    ("trig", TRIG, NAMED_LINE),
    ("nt", NTRIPLES, DEFAULT_LINE),
    ("ntriples", NTRIPLES, DEFAULT_LINE),
    ("nq", NQUADS, NAMED_LINE),
    ("nquads", NQUADS, NAMED_LINE),
    ("xml", RDFXML, DEFAULT_LINE),
    ("rdfxml", RDFXML, DEFAULT_LINE),
    ("jsonld", JSONLD, DEFAULT_LINE),
    ("json-ld", JSONLD, DEFAULT_LINE),
    ("oxigraph-nquads", NQUADS, NAMED_LINE.replace('"o"', f'"o"^^<{XSD}string>')),
]


@pytest.mark.parametrize("name,source,expected", EVERY_FORMAT)
def test_every_format_name_reads_its_syntax(name, source, expected):
    nquads, _ = _native.parse_rdf(source, name, None)
    assert nquads == expected


def test_output_keeps_document_order_and_repeated_statements():
    source = "@prefix e: <http://e/> .\ne:b e:p 2 .\ne:a e:p 1 .\ne:b e:p 2 .\n"
    nquads, _ = _native.parse_rdf(source, "turtle", None)
    integer = f"<{XSD}integer>"
    assert nquads.splitlines() == [
        f'<http://e/b> <http://e/p> "2"^^{integer} .',
        f'<http://e/a> <http://e/p> "1"^^{integer} .',
        f'<http://e/b> <http://e/p> "2"^^{integer} .',
    ]


def test_blank_node_labels_of_the_document_are_kept():
    nquads, _ = _native.parse_rdf("_:alice <http://e/p> _:bob .\n", "nt", None)
    assert nquads == "_:alice <http://e/p> _:bob .\n"


def test_store_snapshot_writes_every_untagged_string_with_its_datatype():
    source = (
        '<http://e/s> <http://e/p> "plain" .\n'
        f'<http://e/s> <http://e/p> "typed"^^<{XSD}string> .\n'
        '<http://e/s> <http://e/p> "tagged"@en .\n'
        f'<http://e/s> <http://e/p> "7"^^<{XSD}integer> .\n'
        "<http://e/s> <http://e/p> <http://e/o> .\n"
    )
    nquads, prefixes = _native.parse_rdf(source, "oxigraph-nquads", None)
    assert nquads.splitlines() == [
        f'<http://e/s> <http://e/p> "plain"^^<{XSD}string> .',
        f'<http://e/s> <http://e/p> "typed"^^<{XSD}string> .',
        '<http://e/s> <http://e/p> "tagged"@en .',
        f'<http://e/s> <http://e/p> "7"^^<{XSD}integer> .',
        "<http://e/s> <http://e/p> <http://e/o> .",
    ]
    assert prefixes == []
    plain, _ = _native.parse_rdf(source, "nquads", None)
    assert plain.splitlines()[1] == '<http://e/s> <http://e/p> "typed" .'


def test_prefixes_are_listed_once_with_their_last_namespace():
    source = (
        "@prefix e: <http://old/> .\n"
        "PREFIX f: <http://f/>\n"
        "@prefix : <http://empty/> .\n"
        "@prefix e: <http://e/> .\n"
        "e:s f:p :o .\n"
    )
    nquads, prefixes = _native.parse_rdf(source, "turtle", None)
    assert nquads == "<http://e/s> <http://f/p> <http://empty/o> .\n"
    assert all(type(pair) is tuple and len(pair) == 2 for pair in prefixes)
    assert sorted(prefixes) == [("", "http://empty/"), ("e", "http://e/"), ("f", "http://f/")]


@pytest.mark.parametrize(
    "name,source,expected",
    [
        ("xml", RDFXML, [("e", "http://e/"), ("rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#")]),
        ("jsonld", JSONLD, [("e", "http://e/")]),
    ],
)
def test_xml_namespaces_and_jsonld_context_prefixes_are_reported(name, source, expected):
    assert sorted(_native.parse_rdf(source, name, None)[1]) == expected


@pytest.mark.parametrize("name,source", [("nt", NTRIPLES), ("nq", NQUADS)])
def test_line_based_formats_declare_no_prefixes(name, source):
    assert _native.parse_rdf(source, name, None)[1] == []


def test_relative_iris_resolve_against_the_base():
    nquads, _ = _native.parse_rdf("<s> <p> <../o> .\n", "turtle", "http://e/a/b")
    assert nquads == "<http://e/a/s> <http://e/a/p> <http://e/o> .\n"
    relative = '{"@id": "s", "http://e/p": {"@id": "../o"}}'
    nquads, _ = _native.parse_rdf(relative, "json-ld", "http://e/a/b")
    assert nquads == "<http://e/a/s> <http://e/p> <http://e/o> .\n"


@pytest.mark.parametrize(
    "base,message",
    [
        ("not an iri", "No scheme found in an absolute IRI"),
        ("relative/path", "No scheme found in an absolute IRI"),
        ("http://e/ space", "Invalid IRI character U+0020 at position 10"),
    ],
)
@pytest.mark.parametrize("name,source", [("turtle", TURTLE), ("trig", TRIG), ("n3", TURTLE), ("xml", RDFXML), ("jsonld", JSONLD)])
def test_a_bad_base_fails_with_the_bare_iri_message(base, message, name, source):
    with pytest.raises(ValueError) as raised:
        _native.parse_rdf(source, name, base)
    assert type(raised.value) is ValueError
    assert str(raised.value) == message


@pytest.mark.parametrize("name,source", [("nt", NTRIPLES), ("nq", NQUADS), ("oxigraph-nquads", NQUADS)])
def test_a_bad_base_is_ignored_by_line_based_formats(name, source):
    nquads, _ = _native.parse_rdf(source, name, "not an iri")
    assert nquads.startswith("<http://e/s>")


@pytest.mark.parametrize(
    "name,source,message",
    [
        ("turtle", "@prefix e: <http://e/> .\ne:s e:p .\n",
         "Parser error at line 2 column 9: expected an object, found '.'"),
        ("trig", "<http://e/g> { <http://e/s> }",
         "Parser error at line 1 column 29: expected a predicate, found '}'"),
        ("nt", '<http://e/s> <http://e/p> "o"\n',
         "Parser error at line 1 column 30: expected '.', found a line break"),
        ("nq", "<http://e/s> <http://e/p> <http://e/o> <http://e/g> <x> .\n",
         "Parser error at line 1 column 53: expected '.', found '<'"),
        ("xml", "<rdf:RDF", "Parser error at line 1 column 1: unclosed token"),
        ("json-ld", '{"@id": ', "Parser error at line 1 column 9: unexpected end of input"),
        ("jsonld", '{"@context": "http://remote/"}', "loading remote context failed: http://remote/"),
    ],
)
def test_syntax_errors_raise_value_error_with_the_reader_message_alone(name, source, message):
    with pytest.raises(ValueError) as raised:
        _native.parse_rdf(source, name, None)
    assert type(raised.value) is ValueError
    assert str(raised.value) == message


def test_threads_parse_at_the_same_time():
    source = "".join(f'<http://e/s{i}> <http://e/p> "value {i}" .\n' for i in range(20000))
    expected = _native.parse_rdf(source, "nt", None)
    results = [None] * 8

    def work(slot):
        results[slot] = _native.parse_rdf(source, "nt", None)

    threads = [threading.Thread(target=work, args=(slot,)) for slot in range(len(results))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [expected] * len(results)
