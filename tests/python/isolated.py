"""Runs hostile input in a fresh interpreter, so that a crash shows as a failed test rather than
a dead test runner. The code runs after a prelude that imports the module and defines:

- outcome(call): "ok", or the engine's exception as "MemoryError", "ValueError: ..." or
  "RuntimeError: ..." (the message cut at 200 characters);
- in_thread(call, stack_size): what call() returns when run on a new thread with that stack;
- limited(call, budget): outcome(call) with the address space limited to what the process holds
  now plus the budget, lifted again afterwards."""
import json
import subprocess
import sys
import textwrap

from small_stack import IN_THREAD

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
    code += textwrap.dedent(body)
    return subprocess.run(
        [sys.executable, "-c", code],
        input=json.dumps(inputs),
        capture_output=True,
        text=True,
        timeout=600,
    )


def run_isolated(body, **inputs):
    """Runs `body` after the prelude in a fresh interpreter, with `inputs` as JSON-read globals;
    returns what it printed, one outcome a line."""
    result = _run(body, inputs)
    assert result.returncode == 0, f"exit status {result.returncode}\n{result.stderr[-3000:]}"
    return result.stdout.splitlines()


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
