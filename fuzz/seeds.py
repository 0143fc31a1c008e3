#!/usr/bin/env python3
"""Writes the seed inputs of one fuzz target into a folder, taken at run time from the W3C suites
and the project's own test tables, so that no copy of them lives in the repository.

usage: seeds.py TARGET OUT_DIR TESTSUITES_DIR
"""
import hashlib
import pathlib
import re
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parent.parent

# Reader targets: the files of the suites written in that syntax.
READER_GLOBS = {
    "read_ntriples": ["rdf-tests/rdf/rdf11/rdf-n-triples/*.nt"],
    "read_nquads": ["rdf-tests/rdf/rdf11/rdf-n-quads/*.nq"],
    "read_turtle": ["rdf-tests/rdf/rdf11/rdf-turtle/*.ttl"],
    "read_trig": ["rdf-tests/rdf/rdf11/rdf-trig/*.trig"],
    "read_n3": ["n3/tests/N3Tests/**/*.n3"],
    "read_rdfxml": ["rdf-tests/rdf/rdf11/rdf-xml/**/*.rdf"],
    "read_jsonld": ["json-ld/tests/toRdf/*.jsonld"],
    "sparql": ["rdf-tests/sparql/sparql11/**/*.rq"],
}

# The datatypes in the order of rdf::xsd::Datatype; the xsd harness picks one by its first byte.
XSD_DATATYPES = [
    "integer", "long", "int", "short", "byte", "unsignedLong", "unsignedInt", "unsignedShort",
    "unsignedByte", "positiveInteger", "nonNegativeInteger", "negativeInteger",
    "nonPositiveInteger", "decimal", "float", "double", "boolean", "dateTime", "dateTimeStamp",
    "date", "time", "gYear", "gYearMonth", "gMonth", "gMonthDay", "gDay", "duration",
    "dayTimeDuration", "yearMonthDuration", "string", "normalizedString", "token", "language",
    "Name", "NCName", "NMTOKEN", "hexBinary", "base64Binary", "anyURI",
]

XSD_SAMPLES = {
    "integer": ["-0", "+12345678901234567890123", "007"],
    "decimal": ["-1.50", "+.5", "123456789012345678901234567890.000000000000000000001"],
    "float": ["1e38", "-INF", "NaN", "1.5E-45", "3.4028235E38"],
    "double": ["1.7976931348623157E308", "4.9E-324", "-0.0e0", "INF"],
    "boolean": ["true", "0"],
    "dateTime": ["2002-10-10T12:00:00-05:00", "-0044-03-15T24:00:00Z", "12345-01-01T00:00:00.123456789+14:00"],
    "date": ["2002-02-29", "0001-01-01Z"],
    "time": ["24:00:00", "13:20:00.5-14:00"],
    "gYearMonth": ["1999-05Z"],
    "gMonthDay": ["--02-29"],
    "gDay": ["---31+01:00"],
    "gMonth": ["--12"],
    "gYear": ["-99999"],
    "duration": ["P1Y2M3DT10H30M0.5S", "-PT0S", "P99999999999999999999D"],
    "dayTimeDuration": ["PT36H", "-P1DT0.000001S"],
    "yearMonthDuration": ["P10000Y13M"],
    "hexBinary": ["0FB7", ""],
    "token": [" a  b ", "x y"],
}

# RFC 3986 section 5.4's base and a few of its references.
IRI_BASE = "http://a/b/c/d;p?q"
IRI_REFERENCES = ["g:h", "./g", "//g", "?y#s", "../../../g", "/./g", "g;x=1/../y", "#s", ""]


def write(out: pathlib.Path, data: bytes) -> None:
    (out / hashlib.sha1(data).hexdigest()).write_bytes(data)


def reader_seeds(target, suites, out):
    for pattern in READER_GLOBS[target]:
        for path in suites.glob(pattern):
            write(out, path.read_bytes())


def iri_seeds(suites, out):
    for reference in IRI_REFERENCES:
        write(out, f"{IRI_BASE}\n{reference}".encode())
    iris = set()
    for path in suites.glob("rdf-tests/rdf/rdf11/rdf-turtle/*.ttl"):
        iris.update(re.findall(rb"<([^<>\s]*)>", path.read_bytes()))
    for iri in sorted(iris):
        write(out, IRI_BASE.encode() + b"\n" + iri)


def xsd_seeds(suites, out):
    samples = {name: list(values) for name, values in XSD_SAMPLES.items()}
    typed = re.compile(rb'"([^"\\]*)"\^\^<http://www\.w3\.org/2001/XMLSchema#(\w+)>')
    for path in suites.glob("rdf-tests/**/*.nt"):
        for lexical, name in typed.findall(path.read_bytes()):
            samples.setdefault(name.decode(), []).append(lexical.decode("utf-8", "replace"))
    for name, values in samples.items():
        if name not in XSD_DATATYPES:
            continue
        index = XSD_DATATYPES.index(name)
        for number, lexical in enumerate(values):
            target = (index + number * 7) % len(XSD_DATATYPES)
            write(out, bytes([index, target]) + lexical.encode())


def c_string(literal: str) -> bytes:
    """The bytes of a C++ string literal's body (octal and simple escapes)."""
    escapes = {"n": b"\n", "t": b"\t", "r": b"\r", "\\": b"\\", '"': b'"', "'": b"'"}
    out = bytearray()
    i = 0
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out += c.encode()
            i += 1
        elif literal[i + 1].isdigit():
            out.append(int(literal[i + 1 : i + 4], 8))
            i += 4
        else:
            out += escapes[literal[i + 1]]
            i += 2
    return bytes(out)


def pattern_seeds(out):
    cases = (REPO / "tests/engine/pattern_python_cases.inc").read_text()
    row = re.compile(r'\{"((?:[^"\\]|\\.)*)"sv, "((?:[^"\\]|\\.)*)"sv, "((?:[^"\\]|\\.)*)"sv')
    for pattern, flags, text in row.findall(cases):
        write(out, b"\0".join([c_string(pattern), c_string(flags), c_string(text), b"<$0>\\1"]))


# The prefixes that the engine tests' fixtures are written with (tests/engine/graph_fixtures.hpp).
FIXTURE_PREFIXES = "".join(
    f"@prefix {prefix}: <{iri}> .\n"
    for prefix, iri in [
        ("ex", "http://example.org/"),
        ("rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"),
        ("rdfs", "http://www.w3.org/2000/01/rdf-schema#"),
        ("owl", "http://www.w3.org/2002/07/owl#"),
        ("xsd", "http://www.w3.org/2001/XMLSchema#"),
        ("sh", "http://www.w3.org/ns/shacl#"),
    ]
)

# Under libFuzzer's -max_len of fuzz/run.sh, so that no seed is cut.
MAX_SEED = 65536


def engine_fixtures():
    """The RDF texts of the engine tests, as (is_shapes, text): raw strings that read as Turtle."""
    fixtures = []
    for path in sorted((REPO / "tests/engine").glob("*.cpp")):
        for body in re.findall(r'R"\((.*?)\)"', path.read_text(), re.S):
            if not re.search(r"\b(ex|sh):\w", body) or "SELECT" in body[:12]:
                continue
            fixtures.append(("sh:" in body, (FIXTURE_PREFIXES + body).encode()))
    return fixtures


def workload_files():
    """The workload generator's two shapes graphs and a few of its data triples."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, str(REPO / "bench/validation_workload.py"), out,
                        "--triples", "300", "--formats", "nt", "--jobs", "1"],
                       check=True, capture_output=True)
        out = pathlib.Path(out)
        shapes = [(out / name).read_bytes() for name in ("shapes.ttl", "shapes-sparql.ttl")]
        data = (out / "data.nt").read_bytes()
    return shapes, data


def cut_lines(data: bytes, limit: int) -> bytes:
    return data[: data.rfind(b"\n", 0, max(limit, 0)) + 1]


def shapes_seeds(out, with_data):
    fixtures = engine_fixtures()
    shapes = [text for is_shapes, text in fixtures if is_shapes]
    data = [text for is_shapes, text in fixtures if not is_shapes] or [b""]
    workload_shapes, workload_data = workload_files()
    if not with_data:
        for text in shapes + workload_shapes:
            write(out, text)
        return
    for number, text in enumerate(shapes):
        write(out, text + b"\0" + data[number % len(data)])
        write(out, text + b"\0" + text)
    for text in workload_shapes:
        write(out, text + b"\0" + cut_lines(workload_data, MAX_SEED - len(text) - 1))


def main():
    target, out, suites = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    if target in READER_GLOBS:
        reader_seeds(target, suites, out)
    elif target == "iri":
        iri_seeds(suites, out)
    elif target == "xsd":
        xsd_seeds(suites, out)
    elif target == "pattern":
        pattern_seeds(out)
    elif target in ("shapes", "shapes_data"):
        shapes_seeds(out, with_data=target == "shapes_data")
    else:
        sys.exit(f"unknown fuzz target {target}")


if __name__ == "__main__":
    main()
