"""The README's examples run as written and print what it shows after them, the example program
runs, and every file the documents name is there."""
import contextlib
import io
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
FENCED = re.compile(r"^```(\w*)\n(.*?)^```\n", re.S | re.M)


def fenced_blocks():
    """(language, body, start, end) of every fenced block of the README."""
    return [(m.group(1), m.group(2), m.start(), m.end()) for m in FENCED.finditer(README)]


def examples():
    """(code, output shown or None) of every python block, in order; the output shown is a text
    block that follows with nothing but blank lines between."""
    blocks = fenced_blocks()
    found = []
    for (language, body, _, end), following in zip(blocks, blocks[1:] + [None]):
        if language != "python":
            continue
        shown = None
        if following and following[0] == "text" and not README[end:following[2]].strip():
            shown = following[1]
        found.append((body, shown))
    return found


def test_every_fenced_block_is_an_example_or_the_output_after_one():
    blocks = fenced_blocks()
    assert [language for language, *_ in blocks if language not in ("python", "text")] == []
    outputs = sum(shown is not None for _, shown in examples())
    assert outputs == sum(language == "text" for language, *_ in blocks)


def test_the_examples_run_as_one_session_and_print_what_is_shown(monkeypatch):
    monkeypatch.chdir(ROOT)
    session = {"__name__": "readme"}
    for number, (code, shown) in enumerate(examples(), 1):
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(code, f"README.md example {number}", "exec"), session)
        if shown is not None:
            assert printed.getvalue() == shown, f"README.md example {number}"


def test_the_example_program_validates_the_example_files():
    run = subprocess.run([sys.executable, "examples/validate_example.py", "examples/shapes.ttl",
                          "examples/data.ttl"], cwd=ROOT, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("Conforms: False\n")
    # the shapes file's prefixes shorten the data's IRIs too
    assert "Results (5):" in run.stdout and "\tFocus Node: ex:carol\n" in run.stdout


# A repository path as the documents write it: a top-level folder, then the rest of the path.
NAMED_PATH = re.compile(
    r"(?<![\w/.])((?:src|tests|bench|fuzz|examples|scripts|docs|python|cmake|\.ci)/[\w./-]*)")


@pytest.mark.parametrize("document", ["README.md", "docs/architecture.md"])
def test_every_path_a_document_names_exists(document):
    text = (ROOT / document).read_text(encoding="utf-8")
    # a program built from a source of that name counts too (bench/parse_bench)
    missing = sorted(path for path in set(NAMED_PATH.findall(text))
                     if not (ROOT / path).exists() and not list(ROOT.glob(path + ".*")))
    assert missing == []
