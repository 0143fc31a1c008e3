"""A validation runs wholly on the thread that calls it: it starts no thread of its own, and the
same input on the same thread gives the same outcome every time, however many focus nodes a
shape has."""
import json
import os
import threading

from vexilo_brakka import _native

from isolated import SANITIZED, run_isolated

EX = "http://example.org/"

# ex:P walks ex:next and requires, through sh:or, that every next node conforms to ex:P again: the
# descent follows the chain to its end. One long chain among many two-node ones: only the long
# chain's head reaches past a small thread's stack.
CHAIN_SHAPES = f"""@prefix sh: <http://www.w3.org/ns/shacl#> .
<{EX}P> a sh:PropertyShape ; sh:targetSubjectsOf <{EX}next> ;
  sh:path <{EX}next> ; sh:or ( <{EX}P> ) .
"""


def chain_data(focus_nodes, chain=400):
    lines = [f"<{EX}c{i}> <{EX}next> <{EX}c{i + 1}> ." for i in range(chain)]
    lines += [f"<{EX}a{i}> <{EX}next> <{EX}b{i}> ." for i in range(focus_nodes - chain)]
    return "\n".join(lines)


def test_the_depth_error_on_a_small_stack_is_the_same_on_every_run():
    outcomes = run_isolated(
        """
        compiled = _native.CompiledShapes(shapes, "ttl", None, False, False, [])

        def validate(text):
            try:
                conforms = compiled.validate(text, "nt", None, False, 1, 2**64 - 1, False, False,
                                             False, False, [], [], [])[0]
                return f"conforms={conforms}"
            except RuntimeError as error:
                return str(error)

        for text in datas:
            print(json.dumps(in_thread(lambda: [validate(text) for _ in range(20)], 256 * 1024)))
        """,
        shapes=CHAIN_SHAPES,
        datas=[chain_data(2047), chain_data(3000)],
    )
    below, above = (json.loads(line) for line in outcomes)
    assert len(set(below)) == 1, set(below)
    assert below[0].startswith("Validation path too deep!\n"), below[0][:200]
    assert above == below


# Enough focus nodes and shapes for the call to last while another thread looks on.
WIDE_SHAPES = f"""@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
<{EX}S> a sh:NodeShape ; sh:targetClass <{EX}C> ;
  sh:property [ sh:path <{EX}p> ; sh:datatype xsd:integer ; sh:maxCount 1 ; sh:minInclusive 3 ] ;
  sh:property [ sh:path <{EX}q> ; sh:node <{EX}T> ] .
<{EX}T> a sh:NodeShape ; sh:property [ sh:path <{EX}r> ; sh:minCount 1 ; sh:pattern "^x" ] .
"""


def wide_data(nodes=12000):
    rdf_type = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>"
    lines = []
    for i in range(nodes):
        lines.append(f"<{EX}n{i}> {rdf_type} <{EX}C> .")
        lines.append(f"<{EX}n{i}> <{EX}p> {i % 7} .")
        lines.append(f"<{EX}n{i}> <{EX}q> <{EX}m{i % 500}> .")
    lines += [f'<{EX}m{i}> <{EX}r> "x{i}" .' for i in range(0, 500, 2)]
    return "\n".join(lines)


def test_a_call_starts_no_thread():
    compiled = _native.CompiledShapes(WIDE_SHAPES, "ttl", None, False, False, [])
    # The sanitized engine is slow enough for the watcher to look on with a tenth of the nodes.
    text = wide_data(1200 if SANITIZED else 12000)
    done = threading.Event()
    seen = []

    def watch():
        while not done.is_set():
            seen.append(len(os.listdir("/proc/self/task")))

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        threads = len(os.listdir("/proc/self/task"))  # this one and the watcher
        # The lock is released while the engine works, so the watcher looks on during the call.
        before = len(seen)
        conforms = compiled.validate(text, "ttl", None, False, 1, 50, False, False, False, False,
                                     [], [], [])[0]
        during = seen[before:]
    finally:
        done.set()
        watcher.join()
    assert not conforms
    assert len(during) > 10
    assert set(during) == {threads}
