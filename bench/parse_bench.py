#!/usr/bin/env python3
"""Parse benchmark: N-Triples, Turtle, RDF/XML and JSON-LD of about one million triples into an
in-memory dataset.

Runs the native parser (the parse_bench program, built with -DVB_BUILD_BENCH=ON) and, when they
are installed, rdflib and pyoxigraph on the same files, each parse in a process of its own so
that its peak memory is its own. Reports triples per second and the peak memory the parse added,
in bytes per triple.

Usage: parse_bench.py [--program build/bench/bench/parse_bench] [--data DIR] [--triples N]
"""
import argparse
import json
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Runs inside a child process: parses one file with a Python library and prints a JSON line.
CHILD = r"""
import json, resource, sys, time
library, path, syntax = sys.argv[1:4]
text = open(path, "rb").read()
baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
start = time.perf_counter()
if library == "rdflib":
    import rdflib
    graph = rdflib.Graph()
    graph.parse(data=text.decode("utf-8"), format={"nt": "nt", "ttl": "turtle", "xml": "xml", "jsonld": "json-ld"}[syntax])
    triples = len(graph)
else:
    import pyoxigraph
    store = pyoxigraph.Store()
    fmt = {"nt": pyoxigraph.RdfFormat.N_TRIPLES, "ttl": pyoxigraph.RdfFormat.TURTLE,
           "xml": pyoxigraph.RdfFormat.RDF_XML, "jsonld": pyoxigraph.RdfFormat.JSON_LD}[syntax]
    store.load(text, format=fmt)
    triples = len(store)
seconds = time.perf_counter() - start
added = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - baseline
print(json.dumps({"triples": triples, "seconds": seconds, "triples_per_second": triples / seconds,
                  "bytes_per_triple": added / triples}))
"""


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        return None, done.stderr.strip().splitlines()[-1:] or ["failed"]
    return json.loads(done.stdout.strip().splitlines()[-1]), None


def available(module):
    return subprocess.run([sys.executable, "-c", f"import {module}"], capture_output=True).returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=str(HERE.parent / "build/bench/bench/parse_bench"))
    parser.add_argument("--data", default=str(HERE.parent / "build/bench-data"))
    parser.add_argument("--triples", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    data = Path(args.data)
    if not (data / "data.jsonld").exists():
        subprocess.run([sys.executable, str(HERE / "generate_parse_data.py"), str(data),
                        str(args.triples)], check=True)
    files = {"nt": data / "data.nt", "ttl": data / "data.ttl", "xml": data / "data.rdf",
             "jsonld": data / "data.jsonld"}

    rows = []
    for syntax, path in files.items():
        result, error = run([args.program, str(path), syntax, str(args.runs)])
        rows.append(("vexilo_brakka", syntax, result, error))
        for library in ("pyoxigraph", "rdflib"):
            if not available(library):
                rows.append((library, syntax, None, ["not installed"]))
                continue
            result, error = run([sys.executable, "-c", CHILD, library, str(path), syntax])
            rows.append((library, syntax, result, error))

    print(f"{'parser':<14} {'syntax':<6} {'triples':>9} {'seconds':>8} {'triples/s':>11} "
          f"{'bytes/triple':>12}")
    for name, syntax, result, error in rows:
        if result is None:
            print(f"{name:<14} {syntax:<6} {' '.join(error)}")
            continue
        print(f"{name:<14} {syntax:<6} {result['triples']:>9} {result['seconds']:>8.3f} "
              f"{result['triples_per_second']:>11,.0f} {result['bytes_per_triple']:>12.1f}")


if __name__ == "__main__":
    main()
