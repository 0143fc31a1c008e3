#!/usr/bin/env python3
"""SPARQL benchmark: a dozen queries typical of SHACL work over about a million generated triples.

Generates the data (people with names, ages, e-mail addresses, acquaintances and employers;
organisations in chains of parents; a small class hierarchy), then runs every query with the
native evaluator (the sparql_bench program, built with -DVB_BUILD_BENCH=ON) and with pyoxigraph
on the same data, in the same run. Reports the median time of each query (the minimum with
--best, steadier on a loaded machine), the number of results (which must agree), and the ratio.
The per-node rows prepare a query once and run it once per bound node; their time is that of one
run. Parsing is never timed.

--workload shop runs instead the filter queries of bench/shop_graph.py over its shop graph of
about a million triples (--people then counts its customers).

Usage: sparql_bench.py [--program build/bench/bench/sparql_bench] [--data DIR] [--people N]
                       [--workload people|shop] [--runs N] [--best]
"""
import argparse
import json
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

import shop_graph

HERE = Path(__file__).resolve().parent
EX = "http://example.org/"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
SUBCLASS = "http://www.w3.org/2000/01/rdf-schema#subClassOf"
XSD_INT = "http://www.w3.org/2001/XMLSchema#integer"

PREFIXES = f"PREFIX ex: <{EX}> PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#> "


def generate(path, people):
    rng = random.Random(7)
    organisations = max(10, people // 100)
    lines = []
    add = lines.append
    for child, parent in (("Manager", "Employee"), ("Employee", "Person"), ("Person", "Agent")):
        add(f"<{EX}{child}> <{SUBCLASS}> <{EX}{parent}> .")
    for o in range(organisations):
        add(f"<{EX}org{o}> <{RDF_TYPE}> <{EX}Organisation> .")
        add(f'<{EX}org{o}> <{EX}name> "Org {o}" .')
        if o % 10:
            add(f"<{EX}org{o}> <{EX}parentOrg> <{EX}org{o - 1}> .")
    for p in range(people):
        node = f"<{EX}p{p}>"
        cls = "Manager" if p % 50 == 0 else "Employee" if p % 3 == 0 else "Person"
        add(f"{node} <{RDF_TYPE}> <{EX}{cls}> .")
        add(f'{node} <{EX}name> "Person {p}" .')
        add(f'{node} <{EX}age> "{rng.randrange(1, 100)}"^^<{XSD_INT}> .')
        if p % 5:
            add(f'{node} <{EX}email> "p{p}@example.org" .')
        for _ in range(2 + (p % 3 == 0)):
            add(f"{node} <{EX}knows> <{EX}p{rng.randrange(people)}> .")
        add(f"{node} <{EX}worksFor> <{EX}org{rng.randrange(organisations)}> .")
    path.write_text("\n".join(lines) + "\n")
    return len(lines)


def queries(people):
    rng = random.Random(11)
    nodes = [f"{EX}p{rng.randrange(people)}" for _ in range(2000)]
    plain = {
        "class members with values": "SELECT ?p ?n WHERE { ?p a ex:Person ; ex:name ?n }",
        "instances of subclasses": "SELECT ?p WHERE { ?p a/rdfs:subClassOf* ex:Person }",
        "counts per node": "SELECT ?p (COUNT(?k) AS ?c) WHERE { ?p a ex:Person ; ex:knows ?k } "
                           "GROUP BY ?p",
        "max count violations": "SELECT ?p WHERE { ?p ex:knows ?k } GROUP BY ?p "
                                "HAVING (COUNT(?k) > 2)",
        "filter not exists": "SELECT ?p WHERE { ?p a ex:Person FILTER NOT EXISTS { ?p ex:email ?e } }",
        "minus": "SELECT ?p WHERE { ?p a ex:Person MINUS { ?p ex:email ?e } }",
        "range filter": "SELECT ?p ?a WHERE { ?p ex:age ?a FILTER(?a < 5 || ?a > 95) }",
        "path closure": "SELECT ?o ?top WHERE { ?o ex:parentOrg+ ?top }",
        "join on a constant": "SELECT ?p WHERE { ?p ex:worksFor ?o . ?o ex:name \"Org 7\" }",
        "optional values": "SELECT ?p ?e WHERE { ?p a ex:Employee OPTIONAL { ?p ex:email ?e } }",
        "distinct objects": "SELECT DISTINCT ?o WHERE { ?p ex:worksFor ?o }",
        "ask": "ASK { ?p ex:knows ?p ; ex:age 42 }",
        "two-hop values": "SELECT ?p ?n WHERE { ?p ex:worksFor ?o . ?o ex:parentOrg ?q . "
                          "?q ex:name ?n FILTER(?n = \"Org 3\") }",
    }
    out = [{"name": name, "query": PREFIXES + text} for name, text in plain.items()]
    out.append({"name": "per node: values", "variable": "this", "bind": nodes,
                "query": PREFIXES + "SELECT ?this ?v WHERE { ?this ex:knows ?v . ?v ex:age ?a "
                                    "FILTER(?a > 30) }"})
    out.append({"name": "per node: not exists", "variable": "this", "bind": nodes,
                "query": PREFIXES + "SELECT ?this WHERE { FILTER NOT EXISTS { ?this ex:email ?e } }"})
    return out


def run_oxigraph(data, entries, runs, pick):
    import pyoxigraph
    store = pyoxigraph.Store()
    store.load(path=str(data), format=pyoxigraph.RdfFormat.N_TRIPLES)
    results = {}
    for entry in entries:
        times, count = [], 0
        for _ in range(runs):
            start = time.perf_counter()
            count = 0
            if "bind" in entry:
                variable = pyoxigraph.Variable(entry["variable"])
                for iri in entry["bind"]:
                    answer = store.query(entry["query"],
                                         substitutions={variable: pyoxigraph.NamedNode(iri)})
                    count += len(list(answer))
                times.append((time.perf_counter() - start) / len(entry["bind"]))
            else:
                answer = store.query(entry["query"])
                count = int(bool(answer)) if isinstance(answer, pyoxigraph.QueryBoolean) else len(list(answer))
                times.append(time.perf_counter() - start)
        results[entry["name"]] = {"results": count, "seconds": pick(times)}
    return results


def run_native(program, data, entries, runs, workdir):
    spec = workdir / "queries.json"
    spec.write_text(json.dumps(entries))
    done = subprocess.run([program, str(data), str(spec), str(runs)], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"sparql_bench failed: {done.stderr.strip()}")
    return {row["name"]: row for row in map(json.loads, done.stdout.strip().splitlines())}


def show(seconds):
    return f"{seconds * 1e6:.1f} us" if seconds < 1e-3 else f"{seconds * 1e3:.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=str(HERE.parent / "build/bench/bench/sparql_bench"))
    parser.add_argument("--data", default=str(HERE.parent / "build/bench-data"))
    parser.add_argument("--people", type=int)
    parser.add_argument("--workload", choices=("people", "shop"), default="people")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--best", action="store_true", help="report the minimum of the runs")
    args = parser.parse_args()

    workdir = Path(args.data)
    workdir.mkdir(parents=True, exist_ok=True)
    if args.workload == "shop":
        people = args.people or 17_000
        data = workdir / f"shop-{people}.nt"
        if not data.exists():
            print(f"generated {shop_graph.generate(data, people):,} triples")
        entries = shop_graph.queries()
    else:
        people = args.people or 140_000
        data = workdir / f"sparql-{people}.nt"
        if not data.exists():
            print(f"generated {generate(data, people):,} triples")
        entries = queries(people)
    native = run_native(args.program, data, entries, args.runs, workdir)
    statistic = "best" if args.best else "seconds"
    for row in native.values():
        row["seconds"] = row[statistic]
    oxigraph = run_oxigraph(data, entries, args.runs, min if args.best else statistics.median)

    print(f"{'query':<28} {'results':>9} {'native':>11} {'pyoxigraph':>11} {'ratio':>7}")
    ratios = []
    for entry in entries:
        name = entry["name"]
        ours, theirs = native[name], oxigraph[name]
        agree = "" if ours["results"] == theirs["results"] else f"  (pyoxigraph: {theirs['results']})"
        ratio = theirs["seconds"] / ours["seconds"]
        ratios.append(ratio)
        print(f"{name:<28} {ours['results']:>9} {show(ours['seconds']):>11} "
              f"{show(theirs['seconds']):>11} {ratio:>6.1f}x{agree}")
    print(f"median speed-up over pyoxigraph: {statistics.median(ratios):.2f}x")


if __name__ == "__main__":
    main()
