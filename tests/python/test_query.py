"""query: SPARQL SELECT and ASK over the data's union default graph, as compact results JSON."""
import json
import threading

import pytest

from vexilo_brakka import _native

XSD = "http://www.w3.org/2001/XMLSchema#"
DATA = (
    '<http://e/a> <http://e/name> "Ann"@en .\n'
    f'<http://e/a> <http://e/age> "42"^^<{XSD}integer> .\n'
    '<http://e/b> <http://e/name> "Bob" .\n'
    '_:x <http://e/knows> <http://e/a> .\n'
)


def test_select_writes_terms_in_key_order_and_leaves_unbound_variables_out():
    text = _native.query(
        DATA,
        "ntriples",
        "SELECT ?s ?o WHERE { ?s <http://e/name> ?n OPTIONAL { ?s <http://e/age> ?o } } ORDER BY ?s",
    )
    assert text == (
        '{"head":{"vars":["s","o"]},"results":{"bindings":['
        '{"o":{"datatype":"http://www.w3.org/2001/XMLSchema#integer","type":"literal","value":"42"},'
        '"s":{"type":"uri","value":"http://e/a"}},'
        '{"s":{"type":"uri","value":"http://e/b"}}]}}'
    )


def test_literals_blank_nodes_and_escapes():
    data = '<http://e/a> <http://e/p> "quote \\" back \\\\ tab\\t é" .\n' + DATA
    rows = json.loads(
        _native.query(data, "ntriples", "SELECT ?s ?o WHERE { ?s ?p ?o } ORDER BY ?o")
    )["results"]["bindings"]
    values = [row["o"] for row in rows]
    assert {"type": "literal", "value": "Ann", "xml:lang": "en"} in values
    assert {"type": "literal", "value": "Bob"} in values
    assert {"type": "literal", "value": 'quote " back \\ tab\t é'} in values
    assert {"type": "bnode", "value": "x"} in [row["s"] for row in rows]
    text = _native.query(data, "ntriples", 'SELECT ?o WHERE { ?s ?p ?o FILTER(CONTAINS(?o, "tab")) }')
    assert '"value":"quote \\" back \\\\ tab\\t é"' in text


def test_ask_writes_boolean_then_head():
    assert _native.query(DATA, "ntriples", "ASK { ?s <http://e/name> \"Bob\" }") == (
        '{"boolean":true,"head":{}}'
    )
    assert _native.query(DATA, "ntriples", "ASK { ?s <http://e/name> \"Eve\" }") == (
        '{"boolean":false,"head":{}}'
    )


def test_named_graph_triples_are_in_the_default_graph_too():
    quads = '<http://e/s> <http://e/p> "in g" <http://e/g> .\n'
    answer = json.loads(_native.query(quads, "nquads", "SELECT ?o WHERE { ?s ?p ?o }"))
    assert answer["results"]["bindings"] == [{"o": {"type": "literal", "value": "in g"}}]
    answer = json.loads(
        _native.query(quads, "nquads", "SELECT ?g WHERE { GRAPH ?g { ?s ?p ?o } }")
    )
    assert answer["results"]["bindings"] == [{"g": {"type": "uri", "value": "http://e/g"}}]


FUNCTION = """
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix e: <http://e/> .
e:greet a sh:SPARQLFunction ;
  sh:parameter [ sh:path e:name ] ;
  sh:select "SELECT ?r WHERE { BIND(CONCAT(\\"Hello \\", $name) AS ?r) }" .
e:person e:name "Ann" .
"""


def test_functions_declared_in_the_data_can_be_called():
    answer = json.loads(
        _native.query(
            FUNCTION,
            "turtle",
            "SELECT ?g WHERE { ?p <http://e/name> ?n BIND(<http://e/greet>(?n) AS ?g) }",
        )
    )
    assert answer["results"]["bindings"] == [{"g": {"type": "literal", "value": "Hello Ann"}}]


def test_regex_uses_the_python_dialect():
    answer = json.loads(
        _native.query(
            DATA, "ntriples", 'SELECT ?n WHERE { ?s <http://e/name> ?n FILTER(REGEX(?n, "(?i)^ann$")) }'
        )
    )
    assert answer["results"]["bindings"] == [
        {"n": {"type": "literal", "value": "Ann", "xml:lang": "en"}}
    ]


PREFIXES = "PREFIX : <http://e/> PREFIX xsd: <http://www.w3.org/2001/XMLSchema#> "
QN = "@prefix : <http://e/> . :a :q :n1 . :b :q :n2 ."


@pytest.mark.parametrize(
    ("data", "text", "rows"),
    [
        # EXISTS reads the tested solution even in a group of filters alone.
        (QN, "SELECT ?s WHERE { ?s :q ?o FILTER EXISTS { FILTER(?o = :n1) } }", [("a",)]),
        (QN, "SELECT ?s WHERE { ?s :q ?o FILTER NOT EXISTS { FILTER(?o = :n1) } }", [("b",)]),
        # A literal is equal to itself whether or not its datatype's values are compared.
        (QN, 'SELECT ?s WHERE { ?s :q ?o FILTER("0FA1"^^xsd:hexBinary = "0FA1"^^xsd:hexBinary '
         '&& "AA=="^^xsd:base64Binary = "AA=="^^xsd:base64Binary '
         '&& "http://e/"^^xsd:anyURI = "http://e/"^^xsd:anyURI) }', [("a",), ("b",)]),
        # An inverse path answers as its forward form with the ends swapped.
        ("@prefix : <http://e/> . :a :q :b .", "SELECT ?x { ?x ^(:q*/:q*) :zz }", []),
        ("@prefix : <http://e/> . :a :q :b .", "SELECT ?x { :zz :q*/:q* ?x }", []),
        # A sub-select inside LATERAL keeps the variables it does not project.
        ("@prefix : <http://e/> . :a :p :x . :b :p :y . :b :p :z .",
         "SELECT ?s ?c { VALUES ?s { :a :b } LATERAL { SELECT (COUNT(*) AS ?c) { ?s :p ?o } } }",
         [("a", "3"), ("b", "3")]),
    ],
)
def test_answers_follow_the_algebra(data, text, rows):
    answer = json.loads(_native.query(data, "turtle", PREFIXES + text))
    names = answer["head"]["vars"]
    got = [
        tuple(row[name]["value"].removeprefix("http://e/") for name in names)
        for row in answer["results"]["bindings"]
    ]
    assert sorted(got) == rows


@pytest.mark.parametrize(
    ("data", "rdf_format", "text", "exception", "message"),
    [
        (DATA, "ntriples", "CONSTRUCT WHERE { ?s ?p ?o }", ValueError,
         "SELECT or ASK query required"),
        (DATA, "ntriples", "DESCRIBE <http://e/a>", ValueError, "SELECT or ASK query required"),
        (DATA, "ntriples", "SELECT ?s WHERE { ?s ?p }", ValueError,
         "SPARQL parse error: Parser error at line 1 column 25: expected a variable or an RDF term "
         "but found '}'"),
        (DATA, "ntriples", "SELECT ?s WHERE { ?s e:p ?o }", ValueError,
         "SPARQL parse error: Parser error at line 1 column 22: undefined prefix 'e:'"),
        ("<http://e/a> <http://e/b> .", "ntriples", "ASK {}", ValueError,
         "RDF parse error: Parser error at line 1 column 27: expected an object, found '.'"),
        (
            "@prefix sh: <http://www.w3.org/ns/shacl#> .\n<http://e/f> a sh:SPARQLFunction .",
            "turtle",
            "not even a query",
            ValueError,
            "Function <http://e/f> requires exactly one sh:select or sh:ask",
        ),
        (DATA, "ntriples", 'SELECT ?x WHERE { BIND(REGEX("a", "(") AS ?x) }', RuntimeError,
         "SPARQL evaluation failed: Invalid SPARQL pattern at character 1: unterminated group"),
        (DATA, "ntriples", "SELECT * WHERE { SERVICE <http://e/s> { ?s ?p ?o } }", RuntimeError,
         "SPARQL evaluation failed: SERVICE is not supported"),
    ],
)
def test_errors(data, rdf_format, text, exception, message):
    with pytest.raises(exception) as raised:
        _native.query(data, rdf_format, text)
    assert type(raised.value) is exception
    assert str(raised.value) == message


def test_threads_query_at_once():
    text = "SELECT ?s WHERE { ?s <http://e/name> ?n FILTER(REGEX(?n, \"^[AB]\")) } ORDER BY ?s"
    expected = _native.query(DATA, "ntriples", text)
    results = []

    def run():
        for _ in range(20):
            results.append(_native.query(DATA, "ntriples", text) == expected)

    threads = [threading.Thread(target=run) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [True] * 80
