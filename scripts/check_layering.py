#!/usr/bin/env python3
"""Fails when a layer includes a header of a layer above it. Every library exports all of src/
as its include folder, so such an include would compile; this check is what keeps the layers
apart. The tests of a layer are held to the same rule.

    scripts/check_layering.py [ROOT]
"""
import pathlib
import re
import sys

# Lowest first: a layer may include its own headers and those of the layers before it.
LAYERS = ["rdf", "query", "structural_model", "engine", "python"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCES = {".cpp", ".hpp", ".h", ".cc", ".inc"}
# Folders within a layer that must not include another folder of it: the compiled shapes are
# data that execute/ runs against, never the other way round.
FOLDER_RULES = {"src/engine/compile": "engine/execute/"}


def includes(root, folder):
    """(place, included path) of every #include in the sources under folder."""
    for path in sorted(folder.rglob("*")):
        if path.suffix not in SOURCES:
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match:
                yield f"{path.relative_to(root)}:{number}", match.group(1)


def violations(root):
    for top in ("src", "tests"):
        for layer in LAYERS:
            folder = root / top / layer
            if not folder.is_dir():
                continue
            above = LAYERS[LAYERS.index(layer) + 1:]
            for place, included in includes(root, folder):
                if included.split("/", 1)[0] in above and "/" in included:
                    yield (f"{place}: {layer} includes {included}, from the layer above it "
                           f"({' < '.join(LAYERS)})")


def folder_violations(root):
    for folder, forbidden in FOLDER_RULES.items():
        for place, included in includes(root, root / folder):
            if included.startswith(forbidden):
                yield (f"{place}: {folder} includes {included}; it holds data that {forbidden} "
                       f"runs against, and must not depend on it")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(violations(root)) + list(folder_violations(root))
    for message in found:
        print(message, file=sys.stderr)
    if found:
        print("error: a layer may include only its own headers and those of the layers below it. "
              "Move what the lower layer needs down into it (or into a layer below both), or "
              "move the including code up to the layer whose headers it needs.", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
