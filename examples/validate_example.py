"""Validates an RDF data file against a SHACL shapes file and prints the conformance and the report."""
import sys

from vexilo_brakka import _native

NAMESPACES = [("ex", "http://example.org/")]

shapes_path = sys.argv[1] if len(sys.argv) > 1 else "examples/shapes.ttl"
data_path = sys.argv[2] if len(sys.argv) > 2 else "examples/data.ttl"
with open(shapes_path, encoding="utf-8") as f:
    shapes = _native.CompiledShapes(f.read(), "turtle", None, False, False, NAMESPACES)
with open(data_path, encoding="utf-8") as f:
    data = f.read()
conforms, report, text, _, warnings = shapes.validate(
    data, "turtle", None,
    iterate_rules=False, max_rule_iterations=100, max_validation_depth=64, include_data=False,
    allow_infos=False, allow_warnings=False, abort_on_first=False,
    focus_nodes=[], use_shapes=[], namespaces=NAMESPACES,
)
print(f"Conforms: {conforms}")
print(f"Report graph: {len(report.splitlines())} triples")
for warning in warnings:
    print(f"Warning: {warning}")
print()
print(text, end="")
