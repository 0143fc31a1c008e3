#!/usr/bin/env bash
# Installs what is missing, builds the package and installs it into the checkout's virtual
# environment (.venv, made from $PYTHON), and runs the example there. The build shows its
# progress as the compiler's steps ("[12/200] Building CXX object ..."); the whole build output
# goes to build/example-install.log, whose end is shown when the build fails. VB_JOBS caps how
# many compilers run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
export PATH="$PWD/.venv/bin:$PATH"
export CMAKE_BUILD_PARALLEL_LEVEL=${VB_JOBS:-$(nproc)}

log=build/example-install.log
mkdir -p build
echo "building and installing the module with $CMAKE_BUILD_PARALLEL_LEVEL parallel jobs" \
  "(a first build takes several minutes; the full output goes to $log)"
set +o pipefail
python -m pip install -v --no-build-isolation . 2>&1 | tee "$log" |
  { grep --line-buffered -E '^ *\[[0-9]+/[0-9]+\] ' || true; }
status=${PIPESTATUS[0]}
set -o pipefail
if [ "$status" -ne 0 ]; then
  echo "error: the build failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit "$status"
fi
echo "installed; running examples/validate_example.py"
echo
python examples/validate_example.py examples/shapes.ttl examples/data.ttl
