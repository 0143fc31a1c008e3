#!/usr/bin/env bash
# Installs what is missing, and is safe to run again:
#   scripts/install-deps.sh build   what building the module needs
#   scripts/install-deps.sh test    that, plus what the tests and the CI checks need
# Debian packages come through apt-get. The Python tools go into a virtual environment inside the
# checkout (.venv), made from $PYTHON (default python3): a Debian interpreter refuses pip installs
# into itself (PEP 668). A CMake older than the project's minimum is replaced there by pip's.
set -euo pipefail
cd "$(dirname "$0")/.."
purpose=${1:?usage: scripts/install-deps.sh build|test}
PY=${PYTHON:-python3}
venv=.venv

debs=(g++ pkg-config ninja-build libabsl-dev libpcre2-dev libicu-dev libexpat1-dev libgmp-dev
      libssl-dev)
if [ "$purpose" = test ]; then
  debs+=(libgtest-dev libbenchmark-dev nlohmann-json3-dev clang-format git ccache)
fi
# A Debian interpreter leaves its headers and its venv support to packages of its own version.
version=$($PY -c 'import sys; print("%d.%d" % sys.version_info[:2])')
$PY -c 'import ensurepip' 2>/dev/null || debs+=("python$version-venv")
$PY -c 'import os, sysconfig; os.stat(os.path.join(sysconfig.get_paths()["include"], "Python.h"))' \
  2>/dev/null || debs+=("python$version-dev")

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

# The environment belongs to one interpreter; another $PYTHON gets a fresh one.
base() { "$1" -c 'import sys; print(sys.base_prefix, sys.version)'; }
if [ ! -x "$venv/bin/python" ] || [ "$(base "$venv/bin/python")" != "$(base "$PY")" ]; then
  rm -rf "$venv"
  $PY -m venv "$venv"
fi
VPY=$venv/bin/python

need_pip=()
if [ "$purpose" = test ]; then
  $VPY -c 'import pytest' 2>/dev/null || need_pip+=(pytest)
  # pytest runs its tests on as many processes as VB_JOBS allows.
  $VPY -c 'import xdist' 2>/dev/null || need_pip+=(pytest-xdist)
  # The flag arguments accept NumPy bool scalars, and a test checks it.
  $VPY -c 'import numpy' 2>/dev/null || need_pip+=(numpy)
else
  $VPY -c 'import scikit_build_core' 2>/dev/null || need_pip+=(scikit-build-core)
fi
minimum=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
cmake_bin=$(PATH="$PWD/$venv/bin:$PATH" command -v cmake || true)
if [ -z "$cmake_bin" ] || ! "$cmake_bin" -P /dev/stdin <<<"if(CMAKE_VERSION VERSION_LESS $minimum)
message(FATAL_ERROR old)
endif()" >/dev/null 2>&1; then
  need_pip+=("cmake>=$minimum")
fi
if [ ${#need_pip[@]} -gt 0 ]; then
  echo "installing Python tools into $venv: ${need_pip[*]}"
  $VPY -m pip install -q "${need_pip[@]}"
fi
