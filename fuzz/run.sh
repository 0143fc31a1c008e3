#!/usr/bin/env bash
# Runs one fuzz target for a while: seeds from the W3C suites (written fresh each run), a corpus
# kept between runs, crashes and timeouts saved as artifacts.
#   fuzz/run.sh TARGET SECONDS [libFuzzer flags...]
# TARGET is a harness name without "fuzz_" (read_turtle, sparql, pattern, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=$2
shift 2

build=${VB_FUZZ_BUILD:-build/fuzz}
suites=${VB_TESTSUITES:-../shared/testsuites}
work="$build/runs/$target"
rm -rf "$work/seeds"
mkdir -p "$work/corpus" "$work/artifacts"
python3 fuzz/seeds.py "$target" "$work/seeds" "$suites"

flags=(-max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536
       -print_final_stats=1 -artifact_prefix="$work/artifacts/")
dict="fuzz/dict/${target#read_}.dict"
[ -f "$dict" ] && flags+=(-dict="$dict")

"$build/fuzz/fuzz_$target" "${flags[@]}" "$@" "$work/corpus" "$work/seeds"
