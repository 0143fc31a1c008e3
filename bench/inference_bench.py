#!/usr/bin/env python3
"""Inference benchmark: RDFS and OWL RL over a generated ontology with instance data.

Generates an ontology (a class tree, properties with domains, ranges, sub-properties, inverses,
transitive, symmetric and functional properties, restrictions, intersections, unions, equivalent
classes) and data of about 100,000 and 1,000,000 triples as N-Triples, then runs, each in a
process of its own and from the same text: the native module's infer(), owlrl (over rdflib) and
reasonable, when they are installed. Reports seconds, the triples each ends with, and peak memory.
Runs longer than --timeout seconds are stopped and reported as such.

Usage: inference_bench.py [--sizes 100000,1000000] [--modes rdfs,owlrl] [--timeout 600]
Needs the release build of the module (build/release/python) or an installed vexilo_brakka.
"""
import argparse
import json
import random
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
EX = "http://example.org/bench/"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
OWL = "http://www.w3.org/2002/07/owl#"
XSD = "http://www.w3.org/2001/XMLSchema#"


def iri(text):
    return f"<{text}>"


def ontology(rng, out):
    """A class tree of 341 classes, 40 properties and a few dozen OWL axioms."""
    classes = [f"{EX}C{i}" for i in range(341)]
    for i in range(1, len(classes)):
        out.append((classes[i], RDFS + "subClassOf", classes[(i - 1) // 4]))
    for c in classes:
        out.append((c, RDF + "type", OWL + "Class"))
    properties = [f"{EX}p{i}" for i in range(40)]
    for i, p in enumerate(properties):
        out.append((p, RDF + "type", OWL + "ObjectProperty"))
        out.append((p, RDFS + "domain", classes[rng.randrange(1, 21)]))
        out.append((p, RDFS + "range", classes[rng.randrange(1, 21)]))
        if i % 4 == 1:
            out.append((p, RDFS + "subPropertyOf", properties[i - 1]))
    out.append((properties[2], OWL + "inverseOf", f"{EX}inverse2"))
    out.append((f"{EX}partOf", RDF + "type", OWL + "TransitiveProperty"))
    out.append((properties[3], RDF + "type", OWL + "SymmetricProperty"))
    out.append((f"{EX}code", RDF + "type", OWL + "FunctionalProperty"))
    for i in range(20):
        restriction = f"{EX}R{i}"
        out.append((restriction, OWL + "onProperty", properties[i]))
        out.append((restriction, OWL + "someValuesFrom", classes[85 + i]))
        out.append((classes[300 + i], OWL + "equivalentClass", restriction))
    for i in range(10):
        both = f"{EX}I{i}"
        members = [f"{EX}list{i}a", f"{EX}list{i}b"]
        out.append((both, OWL + "intersectionOf", members[0]))
        out.append((members[0], RDF + "first", classes[21 + i]))
        out.append((members[0], RDF + "rest", members[1]))
        out.append((members[1], RDF + "first", classes[5 + i % 15]))
        out.append((members[1], RDF + "rest", RDF + "nil"))
    return classes, properties


def dataset(size, seed=7):
    rng = random.Random(seed)
    triples = []
    classes, properties = ontology(rng, triples)
    people = max(1, (size - len(triples)) // 5)
    for i in range(people):
        node = f"{EX}n{i}"
        triples.append((node, RDF + "type", classes[rng.randrange(85, 341)]))
        for _ in range(3):
            triples.append((node, properties[rng.randrange(len(properties))],
                            f"{EX}n{rng.randrange(people)}"))
        if i % 100 < 2 and i >= 4:
            triples.append((node, f"{EX}partOf", f"{EX}n{i // 4}"))
        else:
            triples.append((node, f"{EX}code", f'"{i}"^^<{XSD}integer>'))
    lines = []
    for s, p, o in triples:
        obj = o if o.startswith('"') else iri(o)
        lines.append(f"{iri(s)} {iri(p)} {obj} .\n")
    return "".join(lines), len(triples)


# Runs inside a child process: one engine, one mode, one file; prints a JSON line.
CHILD = r"""
import json, resource, sys, time
engine, mode, path = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
start = time.perf_counter()
if engine == "native":
    from vexilo_brakka import _native
    out = _native.infer(text, "nt", mode)
    triples = out.count("\n")
elif engine == "owlrl":
    import owlrl, rdflib
    graph = rdflib.Graph()
    graph.parse(data=text, format="nt")
    closure = {"rdfs": owlrl.RDFS_Semantics, "owlrl": owlrl.OWLRL_Semantics,
               "both": owlrl.RDFS_OWLRL_Semantics}[mode]
    owlrl.DeductiveClosure(closure).expand(graph)
    triples = len(graph)
else:
    import reasonable
    reasoner = reasonable.PyReasoner()
    reasoner.load_file(path)
    triples = len(reasoner.reason())
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(json.dumps({"seconds": seconds, "triples": triples, "peak_mib": peak / 2**20}))
"""


def available(module):
    return subprocess.run([sys.executable, "-c", f"import {module}"],
                          capture_output=True).returncode == 0


def run(engine, mode, path, timeout, env):
    try:
        done = subprocess.run([sys.executable, "-c", CHILD, engine, mode, str(path)],
                              capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return f"timed out after {timeout} s"
    if done.returncode != 0:
        return (done.stderr.strip().splitlines() or ["failed"])[-1]
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--modes", default="rdfs,owlrl")
    parser.add_argument("--engines", default="native,owlrl,reasonable")
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("--data", default=str(HERE.parent / "build/bench-data"))
    args = parser.parse_args()

    import os
    env = dict(os.environ)
    module_dir = HERE.parent / "build/release/python"
    if module_dir.is_dir():
        env["PYTHONPATH"] = str(module_dir) + os.pathsep + env.get("PYTHONPATH", "")
    engines = [e for e in args.engines.split(",")
               if e == "native" or available({"owlrl": "owlrl", "reasonable": "reasonable"}[e])]
    Path(args.data).mkdir(parents=True, exist_ok=True)
    for size in [int(s) for s in args.sizes.split(",")]:
        # N-Triples is Turtle too; reasonable reads files by the .ttl suffix only.
        path = Path(args.data) / f"inference-{size}.ttl"
        text, count = dataset(size)
        path.write_text(text, encoding="utf-8")
        for mode in args.modes.split(","):
            for engine in engines:
                # reasonable has a single OWL 2 RL rule set.
                if engine == "reasonable" and mode != "owlrl":
                    continue
                result = run(engine, mode, path, args.timeout, env)
                if isinstance(result, dict):
                    print(f"{count} triples, {mode}, {engine}: {result['seconds']:.2f} s, "
                          f"{result['triples']} triples after, peak {result['peak_mib']:.0f} MiB",
                          flush=True)
                else:
                    print(f"{count} triples, {mode}, {engine}: {result}", flush=True)


if __name__ == "__main__":
    main()
