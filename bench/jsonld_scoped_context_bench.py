#!/usr/bin/env python3
"""JSON-LD scoped-context benchmark: a property-scoped context of T terms used U times, at 1x, 4x
and 16x of T = 1,000 and U = 10,000 (461 KB), growing one of the two at a time. Reading should
grow in proportion to the document, not to the product T x U.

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
            done = subprocess.run([args.program, str(path), "jsonld", "1"], capture_output=True,
                                  text=True)
            if done.returncode != 0:
                print(f"{terms:>7} {uses:>8} failed: {done.stderr.strip()[-200:]}")
                continue
            result = json.loads(done.stdout.strip().splitlines()[-1])
            print(f"{terms:>7} {uses:>8} {path.stat().st_size:>10} {result['seconds']:>9.4f} "
                  f"{result['triples_per_second']:>11.0f}")


if __name__ == "__main__":
    main()
