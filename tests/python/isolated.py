"""Runs code in a fresh interpreter, so that a crash shows as a failed test rather than a dead
test runner and a hang as a timeout rather than a stuck one.

run_python(code) runs any code with this interpreter's module path. run_isolated(body) runs its
body after a prelude that imports the module and defines the following;
outcome_under_memory_limit(setup, call, budget) runs a call under limited() and also reports a
child that died:

- outcome(call): "ok", or the engine's exception as "MemoryError", "ValueError: ..." or
  "RuntimeError: ..." (the message cut at 200 characters);
- in_thread(call, stack_size): what call() returns when run on a new thread with that stack;
- limited(call, budget): outcome(call) with the address space limited to what the process holds
  now plus the budget, lifted again afterwards."""
import json
import os
import subprocess
import sys
import textwrap

from small_stack import IN_THREAD

# Whether the module runs with the sanitizers preloaded, every step many times slower.
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")

# A bound against a hang, not a timing: every run takes seconds in a release build, and many
# times longer under the sanitizers or on a loaded machine.
TIMEOUT_SECONDS = 1800 if SANITIZED else 600


def run_python_process(code, stdin="", args=()):
    """Runs `code` in a fresh interpreter that finds modules where this one does, with `stdin` as
    its input and `args` as its arguments; returns the finished process, whatever its exit."""
    program = "import sys\nsys.path[:0] = " + repr(sys.path) + "\n" + code
    return subprocess.run([sys.executable, "-c", program, *args], input=stdin,
                          capture_output=True, text=True, timeout=TIMEOUT_SECONDS)


def _checked(done):
    assert done.returncode == 0, f"exit status {done.returncode}\n{done.stderr[-3000:]}"
    return done.stdout


def run_python(code, stdin="", args=()):
    """run_python_process, returning what the child printed. A failed exit fails the test with
    the end of what the child wrote to its error stream."""
    return _checked(run_python_process(code, stdin, args))


PRELUDE = """
import resource, threading
from vexilo_brakka import _native

def outcome(call):
    try:
        call()
        return "ok"
    except MemoryError:
        return "MemoryError"
    except (ValueError, RuntimeError) as error:
        return type(error).__name__ + ": " + str(error)[:200]

def address_space():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

def limited(call, budget):
    # Address space beyond what the process holds now; the limit is lifted again afterwards.
    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + budget, hard))
    try:
        return outcome(call)
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
"""


def _run(body, inputs):
    code = PRELUDE + IN_THREAD + "import json, sys\nglobals().update(json.loads(sys.stdin.read()))\n"
    return run_python_process(code + textwrap.dedent(body), stdin=json.dumps(inputs))


def run_isolated(body, **inputs):
    """Runs `body` after the prelude in a fresh interpreter, with `inputs` as JSON-read globals;
    returns what it printed, one outcome a line."""
    return _checked(_run(body, inputs)).splitlines()


def outcome_under_memory_limit(setup, call, budget, **inputs):
    """Runs `setup`, then the expression `call` with the address space limited to the budget
    beyond what the process holds then, in a fresh interpreter (so that no earlier failure can
    have left anything behind); returns the outcome of the call, or how the process ended:
    "signal 11", "exit status 127"."""
    body = textwrap.dedent(setup) + f"\nprint(limited(lambda: {call}, {budget}))\n"
    result = _run(body, inputs)
    if result.returncode < 0:
        return f"signal {-result.returncode}"
    if result.returncode > 0:
        return f"exit status {result.returncode}: {result.stderr[-300:]}"
    return result.stdout.splitlines()[-1]
