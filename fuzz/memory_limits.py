"""Sweeps address-space limits over the memory-limit cases of tests/python/memory_limit_cases.py at
many budgets, each call in a fresh interpreter, and fails on any budget that ends in a signal or
an exit status instead of a result, MemoryError or the engine's own error.

    PYTHONPATH=build/release/python python3 fuzz/memory_limits.py
    PYTHONPATH=build/release/python python3 fuzz/memory_limits.py --case "rule expansion" \\
        --scale 4 --step 0.5 --jobs 3
"""
import argparse
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "python"))
from isolated import outcome_under_memory_limit  # noqa: E402
from memory_limit_cases import CASES, MiB, acceptable  # noqa: E402


def budgets(largest, step):
    """From `step` MiB up to `largest` MiB, `step` apart."""
    count = int(largest / step)
    return [round(step * i * MiB) for i in range(1, count + 1)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--case", action="append", choices=sorted(CASES),
                        help="a case to sweep (default: all)")
    parser.add_argument("--scale", type=int, default=1, help="input size, as a multiple of CI's")
    parser.add_argument("--step", type=float, default=1.0, help="MiB between budgets")
    parser.add_argument("--jobs", type=int, default=3, help="interpreters run at once")
    args = parser.parse_args()

    failed = 0
    for name in args.case or sorted(CASES):
        case = CASES[name]
        inputs = case.inputs(args.scale)
        # The largest budget of CI lets the call finish at scale 1.
        sweep = budgets(max(case.budgets) * args.scale, args.step)
        with ThreadPoolExecutor(args.jobs) as pool:
            outcomes = list(pool.map(
                lambda budget: outcome_under_memory_limit(case.setup, case.call, budget, **inputs),
                sweep))
        tally = {}
        for budget, outcome in zip(sweep, outcomes):
            if not acceptable(outcome, case):
                failed += 1
                print(f"{name}: {budget / MiB:.1f} MiB: {outcome}", flush=True)
            kind = outcome.split(":")[0] if acceptable(outcome, case) else "FAILED"
            tally[kind] = tally.get(kind, 0) + 1
        print(f"{name}: {len(sweep)} budgets: {tally}", flush=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
