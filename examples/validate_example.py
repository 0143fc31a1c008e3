"""Validates an RDF data file against a SHACL shapes file and prints the conformance, the size of
the report graph, the warnings and the report text.

    python examples/validate_example.py [SHAPES [DATA]]

The format of each file follows from its name (.ttl, .nt, .nq, .trig, .n3, .rdf/.xml/.owl,
.jsonld/.json). The prefixes the shapes file declares shorten IRIs in the report text.
"""
import pathlib
import sys

from vexilo_brakka import _native

FORMAT_OF_SUFFIX = {
    ".ttl": "turtle", ".nt": "ntriples", ".nq": "nquads", ".trig": "trig", ".n3": "n3",
    ".rdf": "rdfxml", ".xml": "rdfxml", ".owl": "rdfxml", ".jsonld": "json-ld", ".json": "json-ld",
}


def read_rdf(path):
    """The text of an RDF file and its format name."""
    path = pathlib.Path(path)
    return path.read_text(encoding="utf-8"), FORMAT_OF_SUFFIX[path.suffix.lower()]


def main(shapes_path, data_path):
    shapes_text, shapes_format = read_rdf(shapes_path)
    data_text, data_format = read_rdf(data_path)
    # (prefix, namespace) pairs, as parse_rdf reports the shapes file's own declarations.
    _, prefixes = _native.parse_rdf(source=shapes_text, rdf_format=shapes_format, base=None)

    shapes = _native.CompiledShapes(
        source=shapes_text, rdf_format=shapes_format, base=None,
        advanced=True,            # also read rules, custom targets and SHACL functions
        numeric_booleans=False,   # booleans such as sh:closed must be true/false literals
        namespaces=prefixes,      # shortens shapes-graph IRIs in the report text
    )
    conforms, report, text, _data, warnings = shapes.validate(
        source=data_text, rdf_format=data_format, base=None,
        iterate_rules=False,        # run each shape's rules once before validating
        max_rule_iterations=100,    # must be at least 1
        max_validation_depth=64,    # shapes nested deeper than this end the call
        include_data=False,         # no copy of the data back
        allow_infos=False, allow_warnings=False,  # sh:Info and sh:Warning results fail too
        abort_on_first=False,       # report every result
        focus_nodes=[], use_shapes=[],            # every shape, every focus node
        namespaces=prefixes,        # shortens data IRIs in the report text
    )
    print(f"Conforms: {conforms}")
    print(f"Report graph: {len(report.splitlines())} triples")
    for warning in warnings:
        print(f"Warning: {warning}")
    print()
    print(text, end="")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/shapes.ttl",
         sys.argv[2] if len(sys.argv) > 2 else "examples/data.ttl")
