"""A call still running in a daemon thread when the interpreter exits: the interpreter ends that
thread as the call takes the interpreter lock back, and the process still exits normally."""
import pytest

from isolated import run_isolated

SHAPES = """
@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://e/> .
ex:S sh:targetClass ex:C ; sh:property [ sh:path ex:p ; sh:minCount 1 ] .
"""
DATA = "".join(f'<http://e/n{i}> a <http://e/C> ; <http://e/p> "v" .\n' for i in range(200))

# Entry points that release the lock through each of the boundary's two paths.
CALLS = {
    "validate": 'shapes.validate(data, "ttl", None, False, 1, 100, False, True, True, False, '
    "[], [], [])",
    "parse_rdf": '_native.parse_rdf(data, "ttl", None)',
}


@pytest.mark.parametrize("call", sorted(CALLS))
def test_a_call_in_a_daemon_thread_while_the_interpreter_exits_ends_quietly(call):
    lines = run_isolated(
        f"""
        shapes = _native.CompiledShapes(shapes_text, "ttl", None, False, False, [])
        running = threading.Event()

        def work():
            while True:
                {CALLS[call]}
                running.set()

        threading.Thread(target=work, daemon=True).start()
        running.wait()
        # Tearing down a large object graph keeps the interpreter finalising long enough for
        # calls in the daemon thread to end in the middle of it.
        ballast = [[i] for i in range(3_000_000)]
        print("exiting")
        """,
        shapes_text=SHAPES,
        data=DATA,
    )
    assert lines == ["exiting"]
