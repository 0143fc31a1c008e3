"""scripts/check_layering.py judges each include by the file it resolves to, and holds the layers
to rdf < {query, structural_model} < engine < python."""
import importlib.util
import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check_layering.py"


def load_check():
    spec = importlib.util.spec_from_file_location("check_layering", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


check = load_check()

# A small tree of every layer; each case writes one include into one of its files.
TREE = [
    "src/rdf/term.hpp", "src/rdf/reader.cpp", "src/query/algebra.hpp", "src/query/lexer.cpp",
    "src/structural_model/path.hpp", "src/engine/error.hpp", "src/engine/compile/target.cpp",
    "src/engine/execute/options.hpp", "src/python/module.cpp", "tests/shared_helper.hpp",
    "tests/rdf/read_support.hpp", "tests/query/lexer_test.cpp", "tests/engine/path_test.cpp",
]

# (including file, include line, what the check reports; None when the include is allowed)
CASES = [
    # climbing out of a layer with .. is judged where it lands
    ("src/rdf/reader.cpp", '#include "../engine/error.hpp"',
     "src/rdf/reader.cpp:1: rdf includes ../engine/error.hpp (src/engine/error.hpp): "
     "engine is not below rdf"),
    ("src/query/lexer.cpp", '#include "../../src/engine/error.hpp"',
     "query includes ../../src/engine/error.hpp (src/engine/error.hpp): engine is not below query"),
    ("src/rdf/reader.cpp", '#include "engine/error.hpp"',
     "rdf includes engine/error.hpp (src/engine/error.hpp): engine is not below rdf"),
    # the two sides of the diamond know nothing of each other
    ("src/structural_model/path.hpp", '#include "query/algebra.hpp"',
     "structural_model includes query/algebra.hpp (src/query/algebra.hpp): "
     "query is not below structural_model"),
    ("src/query/lexer.cpp", '#include "../structural_model/path.hpp"',
     "query includes ../structural_model/path.hpp (src/structural_model/path.hpp): "
     "structural_model is not below query"),
    ("tests/query/lexer_test.cpp", '#include "structural_model/path.hpp"',
     "tests/query/lexer_test.cpp:1: query includes structural_model/path.hpp"),
    ("src/engine/error.hpp", '#include "python/module.cpp"', "python is not below engine"),
    ("src/rdf/reader.cpp", '#include "../../tests/rdf/read_support.hpp"',
     "library code includes test code"),
    ("src/engine/compile/target.cpp", '#include "../execute/options.hpp"',
     "src/engine/compile includes ../execute/options.hpp (src/engine/execute/options.hpp)"),
    # allowed
    ("src/rdf/reader.cpp", '#include "term.hpp"', None),
    ("src/rdf/reader.cpp", "#include <vector>", None),
    ("src/rdf/reader.cpp", '#include "error.hpp"', None),  # no such file here: outside the tree
    ("src/query/lexer.cpp", '#include "rdf/term.hpp"', None),
    ("src/structural_model/path.hpp", '#include "../rdf/term.hpp"', None),
    ("src/engine/compile/target.cpp", '#include "../error.hpp"', None),
    ("src/engine/compile/target.cpp", '#include "query/algebra.hpp"', None),
    ("src/python/module.cpp", '#include "structural_model/path.hpp"', None),
    ("tests/engine/path_test.cpp", '#include "rdf/read_support.hpp"', None),
    ("tests/engine/path_test.cpp", '#include "shared_helper.hpp"', None),
]


@pytest.mark.parametrize("includer, line, reported", CASES)
def test_each_include_is_judged_by_its_file(tmp_path, includer, line, reported):
    for name in TREE:
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text("")
    (tmp_path / includer).write_text(line + "\n")
    found = list(check.violations(tmp_path)) + list(check.folder_violations(tmp_path))
    if reported is None:
        assert found == []
    else:
        assert len(found) == 1 and reported in found[0], found


def test_this_tree_passes_until_an_upward_include_is_planted(tmp_path):
    for top in ("src", "tests"):
        shutil.copytree(ROOT / top, tmp_path / top)

    def run():
        return subprocess.run([sys.executable, str(SCRIPT), str(tmp_path)], capture_output=True,
                              text=True)

    clean = run()
    assert clean.returncode == 0, clean.stderr
    for planted, line in [("src/rdf/term.hpp", '#include "../engine/error.hpp"'),
                          ("src/structural_model/severity.hpp", '#include "query/algebra.hpp"')]:
        path = tmp_path / planted
        path.write_text(line + "\n" + path.read_text())
    failed = run()
    assert failed.returncode == 1
    assert "src/rdf/term.hpp:1: rdf includes ../engine/error.hpp" in failed.stderr
    assert "src/structural_model/severity.hpp:1: structural_model includes query/algebra.hpp" in \
        failed.stderr
