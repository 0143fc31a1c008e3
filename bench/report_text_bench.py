#!/usr/bin/env python3
"""The report text of deeply nested results: one focus node walks a chain of sh:node shapes, and
the last shape fails, so the one result nests a sh:detail per level. Timed beside the same walk
where the last shape passes (no result, no report), so the difference is what the report costs.

Usage: PYTHONPATH=build/release/python bench/report_text_bench.py [--levels 1000,2000,4000]
       [--repeat 3]

Each figure is the minimum wall time over the repeats, of a validate call made on a thread with a
stack large enough for the walk.
"""
import argparse
import threading
import time

from vexilo_brakka import _native

EX = "http://example.org/"
PREFIXES = f"@prefix sh: <http://www.w3.org/ns/shacl#> .\n@prefix ex: <{EX}> .\n"
RDF_TYPE = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>"


def chain_shapes(levels):
    lines = [PREFIXES, "ex:S0 a sh:NodeShape ; sh:targetNode ex:a ."]
    lines += [f"ex:S{i} sh:node ex:S{i + 1} ." for i in range(levels - 1)]
    lines.append(f"ex:S{levels - 1} sh:class ex:C .")
    return "\n".join(lines)


def timed(compiled, data, repeat):
    best, outcome = None, None
    for _ in range(repeat):
        start = time.perf_counter()
        outcome = compiled.validate(data, "nt", None, False, 1, 10**6, False, False, False, False,
                                    [], [], [])
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, outcome


def measure(levels, repeat):
    compiled = _native.CompiledShapes(chain_shapes(levels), "ttl", None, False, False, [])
    failing, report = timed(compiled, "", repeat)
    passing, walk = timed(compiled, f"<{EX}a> {RDF_TYPE} <{EX}C> .", repeat)
    assert not report[0] and walk[0]
    deepest = max(len(line) - len(line.lstrip("\t")) for line in report[2].splitlines())
    return failing, passing, len(report[2]), deepest


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--levels", default="1000,2000,4000")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    print(f"{'levels':>7} {'with report s':>14} {'walk alone s':>13} {'text MB':>8} {'deepest tabs':>13}")
    for levels in (int(n) for n in args.levels.split(",")):
        box = []
        threading.stack_size(512 * 1024 * 1024)
        thread = threading.Thread(target=lambda: box.append(measure(levels, args.repeat)))
        thread.start()
        thread.join()
        threading.stack_size(0)
        failing, passing, size, deepest = box[0]
        print(f"{levels:7d} {failing:14.3f} {passing:13.3f} {size / 1e6:8.1f} {deepest:13d}",
              flush=True)


if __name__ == "__main__":
    main()
