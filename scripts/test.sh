#!/usr/bin/env bash
# Builds and runs every test and check, warnings being errors: the layering and format checks;
# one debug build with AddressSanitizer and UndefinedBehaviorSanitizer, which runs the GoogleTest
# suites and conformance runners through CTest and then pytest with the sanitizers preloaded; and
# a release build of the module, which pytest runs against and which also compiles the
# benchmarks and the fuzz harnesses.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export PATH="$PWD/.venv/bin:$PATH"
PY=$PWD/.venv/bin/python

jobs=${VB_JOBS:-$(nproc)}
# A cache kept between runs makes a rebuild of unchanged sources nearly free.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

# The W3C suites sit beside the checkout (../shared/testsuites). A clone made elsewhere from a local
# checkout finds them beside its origin instead; $VB_TESTSUITES overrides both.
if [ -z "${VB_TESTSUITES:-}" ] && [ ! -d ../shared/testsuites ]; then
  origin=$(git remote get-url origin 2>/dev/null || true)
  if [ -n "$origin" ] && [ -d "$origin/../shared/testsuites" ]; then
    export VB_TESTSUITES="$(cd "$origin/../shared/testsuites" && pwd)"
  fi
fi
if [ ! -d "${VB_TESTSUITES:-../shared/testsuites}" ]; then
  if [ "${VB_REQUIRE_SUITES:-0}" != 0 ]; then
    echo "error: W3C test suites not found, and VB_REQUIRE_SUITES is set" >&2
    exit 1
  fi
  echo "note: W3C test suites not found; conformance runners will skip"
fi

$PY scripts/check_layering.py
scripts/check-format.sh

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVB_SANITIZE=ON -DVB_WERROR=ON \
  -DVB_BUILD_TESTS=ON -DVB_BUILD_PYTHON=ON -DPython3_EXECUTABLE="$PY" >/dev/null
cmake --build build/debug -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/debug -j "$jobs" --output-on-failure
# The module's own C API code runs only under pytest, so pytest runs against the sanitized module
# too, with the sanitizers preloaded into the interpreter.
LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)" \
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  PYTHONPATH="$PWD/build/debug/python" $PY -m pytest -q -p no:cacheprovider -n "$jobs" tests/python

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVB_WERROR=ON \
  -DVB_BUILD_TESTS=OFF -DVB_BUILD_PYTHON=ON -DVB_BUILD_BENCH=ON -DVB_COMPILE_FUZZ_HARNESSES=ON \
  -DPython3_EXECUTABLE="$PY" >/dev/null
cmake --build build/release -j "$jobs"
PYTHONPATH="$PWD/build/release/python" $PY -m pytest -q -p no:cacheprovider -n "$jobs" tests/python
