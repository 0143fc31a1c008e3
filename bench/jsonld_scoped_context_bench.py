#!/usr/bin/env python3
"""JSON-LD scoped-context benchmarks, at 1x, 4x and 16x of a base size; reading should grow in
proportion to the document in each:

- a property-scoped context of T terms used U times, T = 1,000 and U = 10,000 (461 KB) grown one
  at a time: not in proportion to the product T x U;
- a node with N types, N = 1,000 (91 KB), each type with a type-scoped context of one term that
  one property of the node uses: the type-scoped contexts stack up, N deep, and each property is
  looked up in the stack: not in proportion to N x N.

Runs the parse_bench program (built with -DVB_BUILD_BENCH=ON) on each generated document.

Usage: jsonld_scoped_context_bench.py [--program build/bench/bench/parse_bench] [--data DIR]
                                      [--scales 1,4,16]
"""
import argparse
import json
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent


def document(terms, uses):
    scoped = {f"t{i}": f"http://e/t{i}" for i in range(terms)}
    return json.dumps(
        {
            "@context": {"p": {"@id": "http://e/p", "@context": scoped}},
            "@graph": [{"@id": f"http://e/n{j}", "p": {"t7": "v"}} for j in range(uses)],
        }
    )


def typed_document(types):
    node = {"@id": "http://e/x", "@type": [f"T{i}" for i in range(types)]}
    node.update({f"p{i}": "v" for i in range(types)})
    context = {
        f"T{i}": {"@id": f"http://e/T{i}", "@context": {f"p{i}": f"http://e/p{i}"}}
        for i in range(types)
    }
    return json.dumps({"@context": context, **node})


def run(program, path):
    """The parse_bench figures of one document, or None when it failed."""
    done = subprocess.run([program, str(path), "jsonld", "1"], capture_output=True, text=True)
    if done.returncode != 0:
        print(f"{path.name} failed: {done.stderr.strip()[-200:]}")
        return None
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=str(HERE.parent / "build/bench/bench/parse_bench"))
    parser.add_argument("--data", default=str(HERE.parent / "build/bench-data/scoped"))
    parser.add_argument("--scales", default="1,4,16")
    args = parser.parse_args()
    data = Path(args.data)
    data.mkdir(parents=True, exist_ok=True)
    print(f"{'terms':>7} {'uses':>8} {'bytes':>10} {'seconds':>9} {'triples/s':>11}")
    for grown in ("uses", "terms"):
        for scale in (int(s) for s in args.scales.split(",")):
            terms = 1000 * (scale if grown == "terms" else 1)
            uses = 10000 * (scale if grown == "uses" else 1)
            path = data / f"scoped-{terms}-{uses}.jsonld"
            if not path.exists():
                path.write_text(document(terms, uses))
            result = run(args.program, path)
            if result:
                print(f"{terms:>7} {uses:>8} {path.stat().st_size:>10} {result['seconds']:>9.4f} "
                      f"{result['triples_per_second']:>11.0f}")
    print(f"\n{'types':>7} {'bytes':>10} {'seconds':>9} {'triples/s':>11}")
    for scale in (int(s) for s in args.scales.split(",")):
        types = 1000 * scale
        path = data / f"types-{types}.jsonld"
        if not path.exists():
            path.write_text(typed_document(types))
        result = run(args.program, path)
        if result:
            print(f"{types:>7} {path.stat().st_size:>10} {result['seconds']:>9.4f} "
                  f"{result['triples_per_second']:>11.0f}")


if __name__ == "__main__":
    main()
