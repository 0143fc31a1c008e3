#!/usr/bin/env bash
# Checks the C++ files changed since the branch left main, committed or not, against the
# repository's .clang-format; on main itself (as in CI, where the clone is main) every C++ file.
# VB_FORMAT_BASE names another base; with no base at hand (no git, or no main), every C++ file is
# checked.
set -euo pipefail
cd "$(dirname "$0")/.."
patterns=('*.cpp' '*.hpp')
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  fork=""
  for base in ${VB_FORMAT_BASE:-main origin/main}; do
    fork=$(git merge-base HEAD "$base" 2>/dev/null) && break
  done
  if [ -n "$fork" ] && [ "$fork" != "$(git rev-parse HEAD)" ]; then
    mapfile -t files < <({ git diff --name-only --diff-filter=d "$fork" -- "${patterns[@]}"
                           git ls-files --others --exclude-standard -- "${patterns[@]}"; } | sort -u)
  else
    mapfile -t files < <({ git ls-files -- "${patterns[@]}"
                           git ls-files --others --exclude-standard -- "${patterns[@]}"; } | sort -u)
  fi
else
  mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.hpp')
fi
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  unformatted=()
  for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done
  {
    echo "error: these C++ files do not follow .clang-format; format them with"
    echo "  clang-format -i ${unformatted[*]}"
    echo "and commit the result."
  } >&2
  exit 1
fi
