"""Memory running out in the middle of calls whose tables grow with their input: under an
address-space limit swept over a few budgets, each in a fresh interpreter, every call ends in a
result, MemoryError or the engine's own error, never in a signal or an exit status.
fuzz/memory_limits.py sweeps the same cases over many more budgets."""
import pytest

from isolated import SANITIZED, outcome_under_memory_limit
from memory_limit_cases import CASES, MiB, acceptable


# AddressSanitizer reserves terabytes of address space: an address-space limit cannot apply.
@pytest.mark.skipif(SANITIZED, reason="an address-space limit does not work under AddressSanitizer")
@pytest.mark.parametrize("name", sorted(CASES))
def test_running_out_of_memory_ends_the_call_cleanly(name):
    case = CASES[name]
    inputs = case.inputs(1)
    outcomes = {
        budget: outcome_under_memory_limit(case.setup, case.call, budget * MiB, **inputs)
        for budget in case.budgets
    }
    assert all(acceptable(outcome, case) for outcome in outcomes.values()), outcomes
    assert "MemoryError" in outcomes.values(), outcomes
    assert outcomes[max(case.budgets)] == "ok", outcomes
