#!/usr/bin/env python3
"""Reference figures for path_walk_bench: the same generated graph in pyoxigraph, each path asked
for every focus node at once by one SPARQL query (?s <path> ?v), so the per-query overhead of
Python does not count. Prints focus nodes per second and the number of (focus, value) pairs,
which must equal the value_nodes counter of path_walk_bench.

Usage: path_walk_compare.py [--nodes 250000]
"""
import argparse
import time

import pyoxigraph as ox

EX = "http://example.org/"
PATHS = {
    "OneOrMore": "ex:p+",
    "ZeroOrMoreThenPredicate": "ex:p*/ex:q",
    "Alternative": "ex:p|ex:q|ex:r",
    "SinglePredicate": "ex:q",
}


def build(nodes):
    store = ox.Store()
    p, q, r = (ox.NamedNode(EX + name) for name in "pqr")
    kind = ox.NamedNode(EX + "Node")
    rdf_type = ox.NamedNode("http://www.w3.org/1999/02/22-rdf-syntax-ns#type")
    integer = ox.NamedNode("http://www.w3.org/2001/XMLSchema#integer")
    node = [ox.NamedNode(f"{EX}n{i}") for i in range(nodes)]
    quads = []
    for i in range(nodes):
        if i > 0:
            quads.append(ox.Quad(node[i], p, node[(i - 1) // 4]))
        quads.append(ox.Quad(node[i], q, ox.Literal(str(i), datatype=integer)))
        quads.append(ox.Quad(node[i], r, node[i % 1000]))
        quads.append(ox.Quad(node[i], rdf_type, kind))
    store.bulk_extend(quads)
    return store


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nodes", type=int, default=250_000)
    args = parser.parse_args()
    store = build(args.nodes)
    print(f"pyoxigraph {ox.__version__}, {len(store)} triples")
    for name, path in PATHS.items():
        query = f"PREFIX ex: <{EX}> SELECT ?s ?v WHERE {{ ?s a ex:Node . ?s {path} ?v }}"
        start = time.perf_counter()
        pairs = sum(1 for _ in store.query(query))
        seconds = time.perf_counter() - start
        print(f"{name:24} {seconds * 1000:8.0f} ms  focus_per_s={args.nodes / seconds / 1000:.1f}k"
              f"  value_nodes={pairs}")


if __name__ == "__main__":
    main()
