#!/usr/bin/env python3
"""JSON-LD parse benchmark: the same graph of about 200,000 triples as two JSON-LD documents, read
by this module and by pyoxigraph side by side in one run.

- expanded.jsonld: JSON-LD in expanded document form (a top-level array of node objects, full
  IRIs, every value in an array, every literal a value object);
- prefixed.jsonld: a top-level "@context" of prefix terms, compact IRIs, plain strings and
  numbers, and the nodes under "@graph".

The graph is that of generate_parse_data.py (people and organisations with types, names,
language-tagged labels, integers, dates, links and a labelled blank-node address each).

Each reader parses each document in a process of its own, best of --runs runs; the peak memory the
parse adds to the process (the text already read) is given in bytes per triple:

- ours, dataset: TargetData (the document parsed into an in-memory dataset);
- ours, N-Quads: parse_rdf (the document parsed and written out as N-Quads text);
- pyoxigraph, store load: Store.load into an in-memory store;
- pyoxigraph, bare parser: pyoxigraph.parse, every quad pulled.

Usage: jsonld_parse_bench.py [--module-path build/release/python] [--triples 200000] [--runs 3]
       [--data build/jsonld-bench] [--json figures.json]
"""
import argparse
import json
import random
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from generate_parse_data import EX, RDF_TYPE, VOC, XSD, entity_statements  # noqa: E402

PREFIXES = {"person": EX + "person/", "voc": VOC, "xsd": XSD}


def grouped_nodes(triples):
    """(subject, [(predicate, object)]) per subject, in the generator's order."""
    entities = triples // 10
    rng = random.Random(7)
    for i in range(entities):
        groups = {}
        for s, p, o in entity_statements(i, rng, entities):
            groups.setdefault(s, []).append((p, o))
        yield from groups.items()


def node_id(term):
    return term[1] if term[0] == "iri" else "_:" + term[1]


def expanded_node(s, pos):
    node = {"@id": node_id(s)}
    for p, o in pos:
        if p[1] == RDF_TYPE:
            node.setdefault("@type", []).append(o[1])
            continue
        if o[0] != "lit":
            value = {"@id": node_id(o)}
        elif o[3]:
            value = {"@value": o[1], "@language": o[3]}
        elif o[2]:
            value = {"@value": o[1], "@type": o[2]}
        else:
            value = {"@value": o[1]}
        node.setdefault(p[1], []).append(value)
    return node


def compact(iri):
    for prefix, ns in PREFIXES.items():
        if iri.startswith(ns) and "/" not in iri[len(ns):]:
            return f"{prefix}:{iri[len(ns):]}"
    return iri


def prefixed_node(s, pos):
    node = {"@id": compact(node_id(s))}
    for p, o in pos:
        key = compact(p[1])
        if p[1] == RDF_TYPE:
            node["@type"] = compact(o[1])
            continue
        if o[0] != "lit":
            value = {"@id": compact(node_id(o))}
        elif o[3]:
            value = {"@value": o[1], "@language": o[3]}
        elif o[2] == XSD + "integer":
            value = int(o[1])
        elif o[2]:
            value = {"@value": o[1], "@type": compact(o[2])}
        else:
            value = o[1]
        node[key] = value
    return node


def write_documents(data, triples):
    data.mkdir(parents=True, exist_ok=True)
    documents = {
        "expanded": (data / "expanded.jsonld", "[\n", expanded_node, "]\n"),
        "prefixed": (
            data / "prefixed.jsonld",
            '{"@context": ' + json.dumps(PREFIXES) + ',\n "@graph": [\n',
            prefixed_node,
            "]}\n",
        ),
    }
    for path, head, node, tail in documents.values():
        with open(path, "w", encoding="utf-8") as out:
            out.write(head)
            first = True
            for s, pos in grouped_nodes(triples):
                out.write(("" if first else ",\n") + json.dumps(node(s, pos), ensure_ascii=False))
                first = False
            out.write("\n" + tail)
    return {name: entry[0] for name, entry in documents.items()}


# Runs inside a child process: reads one document with one reader and prints a JSON line.
CHILD = r"""
import gc, json, resource, sys, time
module_path, reader, path, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.path.insert(0, module_path)
text = open(path, encoding="utf-8").read()
if reader.startswith("ours"):
    from vexilo_brakka import _native
else:
    import pyoxigraph
gc.collect()
baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def parse():
    if reader == "ours-dataset":
        return _native.TargetData(text, "json-ld", None), None
    if reader == "ours-nquads":
        nquads, _ = _native.parse_rdf(text, "json-ld", None)
        return nquads, nquads.count("\n")
    if reader == "pyoxigraph-store":
        store = pyoxigraph.Store()
        store.load(text, format=pyoxigraph.RdfFormat.JSON_LD)
        return store, len(store)
    count = sum(1 for _ in pyoxigraph.parse(text, format=pyoxigraph.RdfFormat.JSON_LD))
    return None, count


best = None
for run in range(runs):
    start = time.perf_counter()
    result, triples = parse()
    seconds = time.perf_counter() - start
    if run == 0:
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - baseline
    best = seconds if best is None else min(best, seconds)
    del result
    gc.collect()
if triples is None:
    nquads, _ = _native.parse_rdf(text, "json-ld", None)
    triples = nquads.count("\n")
print(json.dumps({"triples": triples, "seconds": best, "bytes_per_triple": peak / triples}))
"""

READERS = ["ours-dataset", "ours-nquads", "pyoxigraph-store", "pyoxigraph-parse"]


def run_child(module_path, reader, path, runs):
    done = subprocess.run(
        [sys.executable, "-c", CHILD, module_path, reader, str(path), str(runs)],
        capture_output=True,
        text=True,
    )
    if done.returncode != 0:
        return {"failed": (done.stderr.strip().splitlines() or [str(done.returncode)])[-1]}
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-path", default=str(HERE.parent / "build/release/python"))
    parser.add_argument("--triples", type=int, default=200_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--data", default=str(HERE.parent / "build/jsonld-bench"))
    parser.add_argument("--readers", default=",".join(READERS))
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    documents = write_documents(Path(args.data), args.triples)
    figures = []
    print(f"{'document':<10} {'reader':<18} {'triples':>9} {'seconds':>8} {'bytes/triple':>12}")
    for name, path in documents.items():
        for reader in args.readers.split(","):
            result = run_child(args.module_path, reader, path, args.runs)
            figures.append({"document": name, "reader": reader, **result})
            if "failed" in result:
                print(f"{name:<10} {reader:<18} failed: {result['failed']}", flush=True)
                continue
            print(f"{name:<10} {reader:<18} {result['triples']:>9} {result['seconds']:>8.3f} "
                  f"{result['bytes_per_triple']:>12.1f}", flush=True)
    if args.json:
        Path(args.json).write_text(json.dumps(figures, indent=2) + "\n")


if __name__ == "__main__":
    main()
