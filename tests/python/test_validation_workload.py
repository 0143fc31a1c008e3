"""The validation benchmark's workload generator and report counting (bench/)."""
import json
import sys
from pathlib import Path

import pytest

from vexilo_brakka import _native

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import validation_bench as bench  # noqa: E402
import validation_workload as workload  # noqa: E402

SH = "http://www.w3.org/ns/shacl#"


def generate(directory, **arguments):
    summary = workload.generate(directory, **arguments)
    return summary, {f: (directory / f).read_bytes() for f in
                     ("shapes.ttl", "shapes-sparql.ttl", "data.nt", "data.ttl", "expected.json")}


def select(text, query):
    rows = json.loads(_native.query(text, "ttl", query))["results"]["bindings"]
    return [{k: v["value"] for k, v in row.items()} for row in rows]


def test_output_depends_on_the_arguments_only_not_on_the_number_of_workers(tmp_path):
    arguments = dict(triples=20_000, share=0.2, seed=3)
    summary, serial = generate(tmp_path / "serial", jobs=1, **arguments)
    assert summary["blocks"] > 8  # enough blocks for the worker pool to be used below
    _, parallel = generate(tmp_path / "parallel", jobs=3, **arguments)
    assert parallel == serial
    _, reseeded = generate(tmp_path / "reseeded", jobs=1, **{**arguments, "seed": 4})
    assert reseeded["data.nt"] != serial["data.nt"]
    assert reseeded["shapes.ttl"] == serial["shapes.ttl"]


def test_turtle_and_ntriples_hold_the_same_graph_of_the_size_asked_for(tmp_path):
    summary, files = generate(tmp_path, triples=5_000, share=0.3, seed=1, jobs=1)
    from_nt, _ = _native.parse_rdf(files["data.nt"].decode(), "nt", None)
    from_ttl, _ = _native.parse_rdf(files["data.ttl"].decode(), "ttl", None)
    lines = set(from_nt.splitlines())
    assert lines == set(from_ttl.splitlines())
    assert len(lines) == summary["triples"]
    assert abs(summary["triples"] - 5_000) < 2_000


def test_zero_share_expects_no_result(tmp_path):
    summary, _ = generate(tmp_path, triples=5_000, share=0.0, seed=1, jobs=1)
    assert summary["core"]["total"] == summary["sparql"]["total"] == 0


def test_shapes_graphs_cover_the_registry_constraints_and_match_their_statistics(tmp_path):
    summary, files = generate(tmp_path, triples=2_000, share=0.0, seed=1, jobs=1)
    core, sparql = files["shapes.ttl"].decode(), files["shapes-sparql.ttl"].decode()
    prefix = f"PREFIX sh: <{SH}> "

    def count(text, pattern):
        return int(select(text, f"{prefix}SELECT (COUNT(*) AS ?n) WHERE {{ {pattern} }}")[0]["n"])

    stats = summary["shapes"]
    assert count(core, "?s a sh:NodeShape") == stats["node_shapes"] == 20
    assert count(core, "?s a sh:PropertyShape") == stats["property_shapes"]
    assert 180 <= stats["property_shapes"] <= 220
    assert count(core, "?s sh:sparql ?q") == 0
    assert count(sparql, "?s sh:sparql ?q") == stats["sparql_constraints"]
    assert 50 <= stats["sparql_constraints"] <= 70
    assert count(sparql, "?c a sh:ConstraintComponent") == 3
    used = {row["p"] for row in select(core, f"SELECT DISTINCT ?p WHERE {{ ?s ?p ?o }}")}
    for name in ("datatype", "minCount", "maxCount", "pattern", "in", "class", "nodeKind",
                 "minInclusive", "maxInclusive", "minExclusive", "maxExclusive", "minLength",
                 "maxLength", "node", "or", "xone", "qualifiedValueShape", "qualifiedMinCount",
                 "qualifiedMaxCount", "closed", "ignoredProperties", "targetClass"):
        assert SH + name in used, name
    # Targets reach instances through two levels of subclasses in the data.
    data = files["data.ttl"].decode()
    assert count(data, f"?x a/<{workload.RDFS}subClassOf>/<{workload.RDFS}subClassOf> "
                       f"<{workload.VOC}Organisation>") > 0


REPORT = f"""_:r <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <{SH}ValidationReport> .
_:r <{SH}result> _:a .
_:r <{SH}result> _:b .
_:a <{SH}sourceConstraintComponent> <{SH}NodeConstraintComponent> .
_:a <{SH}sourceShape> <{workload.SHAPES}Person-address> .
_:a <{SH}detail> _:d .
_:d <{SH}sourceConstraintComponent> <{SH}PatternConstraintComponent> .
_:d <{SH}sourceShape> <{workload.SHAPES}Address-postcode> .
_:b <{SH}sourceConstraintComponent> <{workload.VOC}StartsWithConstraintComponent> .
_:b <{SH}sourceShape> _:shape .
"""


@pytest.mark.parametrize(
    "report, expected",
    [
        ("", (0, {}, {})),
        (REPORT, (2, {"sh:NodeConstraintComponent": 1, "voc:StartsWithConstraintComponent": 1},
                  {"shape:Person-address sh:NodeConstraintComponent": 1,
                   "_:shape voc:StartsWithConstraintComponent": 1})),
    ],
)
def test_report_counting_takes_top_level_results_only(report, expected):
    assert bench.count_report(report) == expected


def test_our_counts_equal_the_expected_ones(tmp_path):
    """Every constraint kind of the workload, broken often, against the generator's own counts."""
    summary, files = generate(tmp_path, triples=6_000, share=0.3, seed=5, jobs=1)
    for variant, shapes in (("core", "shapes.ttl"), ("sparql", "shapes-sparql.ttl")):
        compiled = _native.CompiledShapes(files[shapes].decode(), "ttl", None, False, False, [])
        conforms, report, *_ = compiled.validate(files["data.nt"].decode(), "nt", None, False,
                                                 100, 64, False, False, False, False, [], [], [])
        total, _, by_shape = bench.count_report(report)
        expected = summary[variant]
        assert {k: n for k, n in by_shape.items() if n} == expected["by_shape"], variant
        assert (total, conforms) == (expected["total"], False)


EXPECTED = {"by_component": {"sh:A": 2}, "by_shape": {"s1 sh:A": 1, "s2 sh:A": 1},
            "faults": {"s1 sh:A": {"Slot.mode": 1}}}


@pytest.mark.parametrize(
    "got, lines",
    [
        ({"by_component": {"sh:A": 2}, "by_shape": {"s1 sh:A": 1, "s2 sh:A": 1}}, []),
        # Right in total, wrong per shape.
        ({"by_component": {"sh:A": 2}, "by_shape": {"s1 sh:A": 2}},
         ["    sh:A: 2 reported, 2 expected", "      s1: 2 vs 1  [Slot.mode 1]", "      s2: 0 vs 1"]),
        ({"by_component": {"sh:B": 1}, "by_shape": {"s1 sh:B": 1}},
         ["    sh:A: 0 reported, 2 expected", "      s1: 0 vs 1  [Slot.mode 1]", "      s2: 0 vs 1",
          "    sh:B: 1 reported, 0 expected", "      s1: 1 vs 0"]),
    ],
)
def test_differences_name_every_component_and_shape_that_differs(got, lines):
    assert bench.differences(got, EXPECTED) == lines
