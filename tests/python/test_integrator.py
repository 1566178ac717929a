"""oscillg.Integrator and oscillg.integrate from Python: the C++ results bit
for bit, scalar and vectorized integrands alike, the state an Integrator
carries, exceptions of the integrand as themselves, input errors, the refusal
of a second integration on a busy Integrator, and bad limits."""

import enum
import math
import threading

import numpy as np
import pytest

import oscillg
from reference import SCALAR, VECTORIZED, bits, same_result


class Counted:
    """f, counting its calls."""

    def __init__(self, f):
        self.f = f
        self.calls = 0

    def __call__(self, x):
        self.calls += 1
        return self.f(x)


def run_groups(reference, forms):
    """Every group of reference calls on one Integrator per group, the
    integrand taken from `forms`; yields (call, result)."""
    for calls in reference.groups().values():
        integrator = oscillg.Integrator(calls[0].limit)
        for call in calls:
            yield call, integrator.integrate(forms[call.integrand], call.lower, call.upper,
                                             call.abs_tol, call.rel_tol,
                                             vectorized=forms is VECTORIZED)


def test_scalar_integrands_give_the_cpp_results_bit_for_bit(reference):
    codes = set()
    for call, result in run_groups(reference, SCALAR):
        assert same_result(result, call), (call, result)
        codes.add(call.code)
    assert codes == {0, 1, 2, 6, 7}, "the cases no longer reach the codes they were chosen for"


def test_vectorized_integrands_give_the_scalar_bits_with_one_call_per_rule(reference):
    for call, result in run_groups(reference, VECTORIZED):
        assert same_result(result, call), (call, result)
    # Returning a list instead of an array, one Python call per rule application.
    for call in reference.calls:
        if call.group == call.integrand and call.code != 6:
            f = SCALAR[call.integrand]
            g = Counted(lambda xs, f=f: [f(float(x)) for x in xs])
            result = oscillg.integrate(g, call.lower, call.upper, call.abs_tol, call.rel_tol,
                                       vectorized=True, limit=call.limit)
            assert same_result(result, call), (call, result)
            assert g.calls * 21 == result.evaluations


def test_vectorized_integrand_receives_the_21_abscissae_in_the_scalar_order():
    scalar_x, arrays = [], []

    def scalar(x):
        scalar_x.append(x)
        return SCALAR["peak"](x)

    def vectorized(x):
        arrays.append(x.copy())
        assert isinstance(x, np.ndarray) and x.dtype == np.float64 and x.shape == (21,)
        return VECTORIZED["peak"](x)

    a = oscillg.integrate(scalar, 0.0, 1.0)
    b = oscillg.integrate(vectorized, 0.0, 1.0, vectorized=True)
    assert a.evaluations == 21 * len(arrays) > 21
    assert [bits(x) for x in np.concatenate(arrays)] == [bits(x) for x in scalar_x]
    assert (bits(a.value), bits(a.error)) == (bits(b.value), bits(b.error))


def test_an_integrator_carries_its_extrapolated_results_and_reset_clears_them(reference):
    first, second = reference.groups()["carried"][:2]
    fresh = reference.call("power")
    assert (bits(first.value), bits(first.error)) == (bits(fresh.value), bits(fresh.error))
    assert bits(second.value) != bits(first.value), "the case no longer shows a carried state"

    integrator = oscillg.Integrator()
    f = SCALAR["power"]
    assert same_result(integrator.integrate(f, 0.0, 1.0, 0.0, 0.0), first)
    assert same_result(integrator.integrate(f, 0.0, 1.0, 0.0, 0.0), second)
    integrator.reset()
    assert same_result(integrator.integrate(f, 0.0, 1.0, 0.0, 0.0), first)
    # The module's integrate uses a fresh Integrator each time.
    for _ in range(2):
        assert same_result(oscillg.integrate(f, 0.0, 1.0, 0.0, 0.0), first)


def test_codes_are_an_int_enum_with_the_cpp_names_and_messages(reference):
    assert issubclass(oscillg.Code, enum.IntEnum)
    assert [(c.name, c.value) for c in oscillg.Code] == [
        ("Met", 0), ("ListFull", 1), ("RoundOff", 2), ("TooSmall", 3), ("NoGain", 4),
        ("Divergent", 5), ("InputError", 6), ("NonFinite", 7)]
    assert sorted(reference.messages) == list(range(8))
    for call, result in run_groups(reference, SCALAR):
        assert type(result.code) is oscillg.Code
        assert result.code == call.code
        assert result.message == reference.messages[call.code]
    assert isinstance(result.evaluations, int)
    assert repr(result).startswith("Result(value=") and "code=Code." in repr(result)


class Raised(Exception):
    pass


@pytest.mark.parametrize("vectorized", [False, True])
def test_an_exception_of_the_integrand_propagates_as_itself_and_resets(reference, vectorized):
    first = reference.groups()["carried"][0]
    power = VECTORIZED["power"] if vectorized else SCALAR["power"]
    raised = Raised("from the integrand")
    calls = 0

    def failing(x):
        nonlocal calls
        calls += 1
        if calls == 3:
            raise raised
        return power(x)

    integrator = oscillg.Integrator()
    assert same_result(integrator.integrate(power, 0.0, 1.0, 0.0, 0.0, vectorized), first)
    with pytest.raises(Raised) as caught:
        integrator.integrate(failing, 0.0, 1.0, 0.0, 0.0, vectorized)
    assert caught.value is raised
    assert caught.traceback[-1].name == "failing"
    assert calls == 3
    # Usable again, and reset: the next call is a fresh Integrator's first.
    assert same_result(integrator.integrate(power, 0.0, 1.0, 0.0, 0.0, vectorized), first)


def test_values_that_are_not_numbers_raise_and_leave_the_integrator_usable(reference):
    call = reference.call("rational")
    integrator = oscillg.Integrator()
    with pytest.raises(TypeError):
        integrator.integrate(lambda x: "one", 0.0, 1.0)
    with pytest.raises(TypeError):
        integrator.integrate(1.0, 0.0, 1.0)
    for wrong in (lambda x: x[:20], lambda x: np.ones((3, 7)), lambda x: 1.0, lambda x: None):
        with pytest.raises(ValueError, match="21 values"):
            integrator.integrate(wrong, 0.0, 1.0, vectorized=True)
    with pytest.raises(TypeError, match="21 numbers"):
        integrator.integrate(lambda x: ["a"] * 21, 0.0, 1.0, vectorized=True)
    assert same_result(integrator.integrate(SCALAR["rational"], call.lower, call.upper,
                                            call.abs_tol, call.rel_tol), call)


@pytest.mark.parametrize("abs_tol, rel_tol", [(float("nan"), 1e-10), (0.0, float("nan")),
                                              (-1.0, -1.0)])
def test_a_tolerance_that_cannot_be_used_is_code_6_with_nothing_computed(abs_tol, rel_tol):
    f = Counted(lambda x: x)
    for vectorized in (False, True):
        result = oscillg.Integrator().integrate(f, 0.0, 1.0, abs_tol, rel_tol, vectorized)
        assert result.code is oscillg.Code.InputError and result.code == 6
        assert (result.value, result.error, result.evaluations) == (0.0, 0.0, 0)
    assert f.calls == 0


def test_an_integrand_that_reenters_its_own_integrator_is_refused(reference):
    call = reference.call("rational")
    integrator = oscillg.Integrator()
    refusals = []

    def reentering(x):
        try:
            integrator.integrate(lambda t: t, 0.0, 1.0)
        except oscillg.IntegratorBusy as busy:
            refusals.append(busy)
        return SCALAR["rational"](x)

    result = integrator.integrate(reentering, call.lower, call.upper, call.abs_tol, call.rel_tol)
    assert len(refusals) == result.evaluations == call.evaluations
    assert same_result(result, call)  # the running integration is left alone
    assert issubclass(oscillg.IntegratorBusy, RuntimeError)

    def not_catching(x):
        return integrator.integrate(lambda t: t, 0.0, 1.0).value

    with pytest.raises(oscillg.IntegratorBusy):
        integrator.integrate(not_catching, 0.0, 1.0)
    # Another Integrator inside the integrand is not refused: a 2-D integral.
    inner = oscillg.Integrator()
    outer = integrator.integrate(
        lambda y: inner.integrate(lambda x: SCALAR["rational"](x) * y, 0.0, 1.0).value, 0.0, 2.0)
    assert outer.code is oscillg.Code.Met
    assert abs(outer.value - math.pi / 2) < 1e-12


def test_a_second_thread_is_refused_while_the_first_integrates(reference):
    call = reference.call("rational")
    integrator = oscillg.Integrator()
    inside, go_on, results = threading.Event(), threading.Event(), []

    def waiting(x):  # the first call waits until the other thread has been refused
        inside.set()
        assert go_on.wait(timeout=60)
        return SCALAR["rational"](x)

    first = threading.Thread(target=lambda: results.append(
        integrator.integrate(waiting, call.lower, call.upper, call.abs_tol, call.rel_tol)))
    first.start()
    assert inside.wait(timeout=60)
    try:
        with pytest.raises(oscillg.IntegratorBusy):
            integrator.integrate(lambda x: x, 0.0, 1.0)
    finally:
        go_on.set()
        first.join()
    assert len(results) == 1 and same_result(results[0], call)


@pytest.mark.parametrize("limit", [1, 0, -1, 51130564, 2**31, 2**40, -2**63 - 1])
def test_a_limit_outside_2_to_51130563_is_a_value_error(limit):
    with pytest.raises(ValueError, match="2 ... 51130563"):
        oscillg.Integrator(limit)
    with pytest.raises(ValueError, match="2 ... 51130563"):
        oscillg.integrate(lambda x: x, 0.0, 1.0, limit=limit)


def test_limit_is_kept_and_a_small_list_fills(reference):
    call = reference.call("peak_list_full")
    integrator = oscillg.Integrator(limit=call.limit)
    assert integrator.limit == call.limit
    assert oscillg.Integrator().limit == 500
    result = integrator.integrate(SCALAR["peak"], call.lower, call.upper, call.abs_tol,
                                  call.rel_tol)
    assert result.code is oscillg.Code.ListFull and same_result(result, call)
    with pytest.raises(TypeError):
        oscillg.Integrator(2.5)
