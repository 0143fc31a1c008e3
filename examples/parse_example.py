"""Parses an RDF file with the native engine and prints its N-Quads and prefixes."""
import sys

from vexilo_brakka import _native

path = sys.argv[1] if len(sys.argv) > 1 else "examples/data.ttl"
with open(path, encoding="utf-8") as f:
    nquads, prefixes = _native.parse_rdf(f.read(), "turtle", "http://example.org/base")
print(nquads, end="")
for prefix, namespace in sorted(prefixes):
    print(f"prefix {prefix}: <{namespace}>")
