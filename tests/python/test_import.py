from vexilo_brakka import _native


def test_module_imports():
    assert _native.__name__ == "vexilo_brakka._native"
