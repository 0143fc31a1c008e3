#!/usr/bin/env python3
"""Fails when a layer includes a header of a layer it does not stand on. Every library exports all
of src/ as its include folder, so such an include would compile; this check is what keeps the
layers apart. The tests of a layer are held to the same rule.

Each include is first resolved to the file the compiler would read (a quoted name beside the
including file first, then under src/, and for test code under tests/), and the file is judged
by the folder it lies in, so "../engine/error.hpp" from src/rdf/ counts as an include of engine.

    scripts/check_layering.py [ROOT]
"""
import os
import pathlib
import re
import sys

# What each layer may include besides itself: query and structural_model both stand on rdf alone
# and know nothing of each other; engine stands on all three, python on engine and what is below.
STANDS_ON = {
    "rdf": (),
    "query": ("rdf",),
    "structural_model": ("rdf",),
    "engine": ("rdf", "query", "structural_model"),
    "python": ("rdf", "query", "structural_model", "engine"),
}
ORDER = "rdf < {query, structural_model} < engine < python"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = {".cpp", ".hpp", ".h", ".cc", ".inc"}
# Folders within a layer that must not include another folder of it: the compiled shapes are
# data that execute/ runs against, never the other way round.
FOLDER_RULES = {"src/engine/compile": "src/engine/execute"}


def includes(root, folder):
    """(place, written name, resolved file or None) of every #include in the sources under folder;
    None stands for a header from outside the repository."""
    tests = folder.relative_to(root).parts[0] == "tests"
    for path in sorted(folder.rglob("*")):
        if path.suffix not in SOURCES:
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match:
                quoted, name = match.group(1) == '"', match.group(2)
                yield (f"{path.relative_to(root)}:{number}", name,
                       resolve(root, path, name, quoted, tests))


def resolve(root, includer, name, quoted, tests):
    """The repository file an include names, searched for as the compiler searches for it."""
    folders = [includer.parent] if quoted else []
    folders += [root / "src"] + ([root / "tests"] if tests else [])
    for folder in folders:
        candidate = pathlib.Path(os.path.normpath(folder / name))
        if candidate.is_file():
            try:
                return candidate.relative_to(root)
            except ValueError:
                return None  # outside the repository: a system or library header
    return None


def layer_of(path):
    """(top folder, layer or None) of a repository file; None for a file outside every layer
    folder, such as a test helper shared by all layers."""
    parts = path.parts
    layer = parts[1] if len(parts) > 2 and parts[1] in STANDS_ON else None
    return parts[0], layer


def judge(top, layer, resolved):
    """Why an include of `resolved` from `layer`'s code under `top` is not allowed, or None."""
    target_top, target_layer = layer_of(resolved)
    allowed = (layer,) + STANDS_ON[layer]
    if target_top == "src" and target_layer in allowed:
        return None
    shared_or_allowed = target_layer is None or target_layer in allowed
    if target_top == "tests" and top == "tests" and shared_or_allowed:
        return None
    if target_top == "tests":
        return "library code includes test code"
    if target_top != "src":
        return "it lies outside src/ and tests/"
    if target_layer is None:
        return "it lies outside every layer"
    return f"{target_layer} is not below {layer} ({ORDER})"


def violations(root):
    for top in ("src", "tests"):
        for layer in STANDS_ON:
            folder = root / top / layer
            if not folder.is_dir():
                continue
            for place, name, resolved in includes(root, folder):
                if resolved is None:
                    continue
                reason = judge(top, layer, resolved)
                if reason:
                    yield f"{place}: {layer} includes {name} ({resolved}): {reason}"


def folder_violations(root):
    for folder, forbidden in FOLDER_RULES.items():
        for place, name, resolved in includes(root, root / folder):
            if resolved is not None and resolved.is_relative_to(forbidden):
                yield (f"{place}: {folder} includes {name} ({resolved}); it holds data that "
                       f"{forbidden} runs against, and must not depend on it")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(violations(root)) + list(folder_violations(root))
    for message in found:
        print(message, file=sys.stderr)
    if found:
        print("error: a layer may include only its own headers and those of the layers it stands "
              f"on ({ORDER}). Move what the lower layer needs down into it (or into a layer below "
              "both), or move the including code up to a layer that stands on the headers it "
              "needs.", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
