#!/usr/bin/env bash
# Installs what is missing, builds the package and installs it into the checkout's virtual
# environment (.venv, made from $PYTHON), and runs the example there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
export PATH="$PWD/.venv/bin:$PATH"
python -m pip install -q --no-build-isolation .
python examples/validate_example.py examples/shapes.ttl examples/data.ttl
