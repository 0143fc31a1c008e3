#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing: Debian packages through
# apt-get, Python build tools through pip. Safe to run again.
set -euo pipefail

debs=(g++ pkg-config python3-dev libabsl-dev libgtest-dev libbenchmark-dev libpcre2-dev libicu-dev
      libexpat1-dev nlohmann-json3-dev libgmp-dev libssl-dev clang-format)
missing=()
for p in "${debs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing Debian packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

PY=${PYTHON:-python3}
need_pip=()
$PY -c 'import pytest' 2>/dev/null || need_pip+=(pytest)
# The flag arguments accept NumPy bool scalars, and a test checks it.
$PY -c 'import numpy' 2>/dev/null || need_pip+=(numpy)
$PY -c 'import scikit_build_core' 2>/dev/null || need_pip+=(scikit-build-core)
command -v ninja >/dev/null 2>&1 || need_pip+=(ninja)
if ! command -v cmake >/dev/null 2>&1 || ! cmake -P /dev/stdin <<<'if(CMAKE_VERSION VERSION_LESS 3.26)
message(FATAL_ERROR old)
endif()' >/dev/null 2>&1; then
  need_pip+=("cmake>=3.26")
fi
if [ ${#need_pip[@]} -gt 0 ]; then
  echo "installing Python tools: ${need_pip[*]}"
  $PY -m pip install -q "${need_pip[@]}"
fi
