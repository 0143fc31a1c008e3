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
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z_]+)/')
SOURCES = {".cpp", ".hpp", ".h", ".cc", ".inc"}


def violations(root):
    for top in ("src", "tests"):
        for layer in LAYERS:
            folder = root / top / layer
            if not folder.is_dir():
                continue
            rank = LAYERS.index(layer)
            for path in sorted(folder.rglob("*")):
                if path.suffix not in SOURCES:
                    continue
                lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1) in LAYERS[rank + 1:]:
                        yield (f"{path.relative_to(root)}:{number}: {layer} includes "
                               f"{line.split(None, 1)[1].strip()}, from the layer above it "
                               f"({' < '.join(LAYERS)})")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(violations(root))
    for message in found:
        print(message, file=sys.stderr)
    if found:
        print("error: a layer may include only its own headers and those of the layers below it. "
              "Move what the lower layer needs down into it (or into a layer below both), or "
              "move the including code up to the layer whose headers it needs.", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
