"""parse_rdf with the RDF/XML and JSON-LD format names: prefixes, base, labels, no loading."""
import http.server
import threading

import pytest

from vexilo_brakka import _native

RDFXML = """<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="http://e/">
  <rdf:Description rdf:about="s"><e:p rdf:nodeID="kept"/></rdf:Description>
  <rdf:Description rdf:nodeID="kept"><e:q>o</e:q></rdf:Description>
</rdf:RDF>
"""
JSONLD = """{"@context": {"e": "http://e/", "p": {"@id": "e:p", "@type": "@id"}, "q": "e:q"},
  "@id": "s", "p": {"@id": "_:kept", "q": "o"}}
"""
EXPECTED = '<http://b/s> <http://e/p> _:kept .\n_:kept <http://e/q> "o" .\n'


@pytest.mark.parametrize(
    "name,source,prefixes",
    [
        ("xml", RDFXML, [("rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"), ("e", "http://e/")]),
        ("rdfxml", RDFXML, [("rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"), ("e", "http://e/")]),
        ("jsonld", JSONLD, [("e", "http://e/")]),
        ("json-ld", JSONLD, [("e", "http://e/")]),
    ],
)
def test_reads_with_base_labels_and_prefixes(name, source, prefixes):
    nquads, declared = _native.parse_rdf(source, name, "http://b/doc")
    # JSON-LD yields its statements in node-map order, not in the order of the text.
    assert sorted(nquads.splitlines()) == sorted(EXPECTED.splitlines())
    assert declared == prefixes


def test_json_ld_named_graphs_become_the_fourth_term():
    source = '{"@id": "http://g/", "@graph": {"@id": "http://s/", "http://p/": "o"}}'
    nquads, _ = _native.parse_rdf(source, "jsonld", None)
    assert nquads == '<http://s/> <http://p/> "o" <http://g/> .\n'


def test_a_json_ld_shapes_graph_with_a_named_graph_is_refused():
    source = '{"@id": "http://g/", "@graph": {"@id": "http://s/", "http://p/": "o"}}'
    with pytest.raises(ValueError) as raised:
        _native.CompiledShapes(source, "json-ld", None, False, False, [])
    assert str(raised.value) == "RDF parse error: Named graphs are not allowed"


@pytest.mark.parametrize("name", ["jsonld", "xml"])
def test_a_bad_base_raises_the_bare_iri_message(name):
    with pytest.raises(ValueError) as raised:
        _native.parse_rdf(RDFXML if name == "xml" else JSONLD, name, "not an iri")
    assert str(raised.value) == "No scheme found in an absolute IRI"


class _CountingServer:
    """A local HTTP server that counts the requests it gets."""

    def __init__(self):
        self.requests = 0
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests += 1
                body = b'{"@context": {"p": "http://e/p"}}'
                self.send_response(200)
                self.send_header("Content-Type", "application/ld+json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_port}/context.jsonld"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def test_a_remote_context_is_refused_without_any_request():
    with _CountingServer() as server:
        for source in (
            f'{{"@context": "{server.url}", "p": "v"}}',
            f'{{"@context": {{"@import": "{server.url}"}}, "http://e/p": "v"}}',
        ):
            with pytest.raises(ValueError) as raised:
                _native.parse_rdf(source, "json-ld", None)
            assert str(raised.value) == f"loading remote context failed: {server.url}"
        assert server.requests == 0


def test_an_external_entity_is_refused_without_any_request():
    with _CountingServer() as server:
        source = (
            f'<!DOCTYPE rdf:RDF [<!ENTITY e SYSTEM "{server.url}">]>'
            '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="http://e/">'
            '<rdf:Description rdf:about="http://s/"><e:p>&e;</e:p></rdf:Description></rdf:RDF>'
        )
        with pytest.raises(ValueError) as raised:
            _native.parse_rdf(source, "xml", None)
        assert f'external entity "{server.url}" is not loaded' in str(raised.value)
        assert server.requests == 0


def test_an_entity_expansion_bomb_is_refused():
    entities = ['<!ENTITY a0 "' + "a" * 64 + '">']
    entities += [f'<!ENTITY a{i} "' + f"&a{i - 1};" * 10 + '">' for i in range(1, 10)]
    source = (
        "<!DOCTYPE rdf:RDF [" + "".join(entities) + "]>"
        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="http://e/">'
        '<rdf:Description rdf:about="http://s/"><e:p>&a9;</e:p></rdf:Description></rdf:RDF>'
    )
    with pytest.raises(ValueError) as raised:
        _native.parse_rdf(source, "rdfxml", None)
    assert str(raised.value) == ("Parser error at line 1 column 725: limit on input amplification "
                                 "factor (from DTD and entities) breached")
