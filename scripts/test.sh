#!/usr/bin/env bash
# Builds and runs every test: the GoogleTest suites and conformance runners through CTest (a
# debug build with AddressSanitizer and UndefinedBehaviorSanitizer), then pytest against a
# release build of the extension module and against a sanitized debug build of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${VB_JOBS:-$(nproc)}
PY=${PYTHON:-python3}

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

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVB_SANITIZE=ON \
  -DVB_BUILD_PYTHON=OFF >/dev/null
cmake --build build/debug -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/debug -j "$jobs" --output-on-failure

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVB_BUILD_TESTS=OFF \
  -DPython3_EXECUTABLE="$(command -v $PY)" >/dev/null
cmake --build build/release -j "$jobs"
PYTHONPATH="$PWD/build/release/python" $PY -m pytest -q tests/python

# The module's own C API code runs only under pytest, so pytest runs once more against a debug
# build with the sanitizers, preloaded into the interpreter.
cmake -S . -B build/python-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVB_SANITIZE=ON \
  -DVB_BUILD_TESTS=OFF -DPython3_EXECUTABLE="$(command -v $PY)" >/dev/null
cmake --build build/python-asan -j "$jobs"
LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)" \
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  PYTHONPATH="$PWD/build/python-asan/python" $PY -m pytest -q -p no:cacheprovider tests/python
