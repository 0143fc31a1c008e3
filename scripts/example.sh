#!/usr/bin/env bash
# Installs what is missing, builds and installs the package, and runs the example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
PY=${PYTHON:-python3}
$PY -m pip install -q --no-build-isolation .
$PY examples/validate_example.py examples/shapes.ttl examples/data.ttl
