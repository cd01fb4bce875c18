"""Indefinite integrals simplified in the running program, checked by arithmetic: runs the program
headless on a script in a fresh folder, then reads the saved notebooks. In each, the statement
(integral of f dx) = F must have F without an integral and without an approximate number, and F's
derivative (central differences of this test's own evaluation of F) must equal f at sample points
of the interval given where f is real.

usage: indefinite_integrals_test.py PROGRAM SCRIPT FILE:LO,HI..."""
import cmath
import math
import random
import re

from notebook_pictures import check_saved_files, fail


def sec(t): return 1 / cmath.cos(t)
def csc(t): return 1 / cmath.sin(t)
def cot(t): return cmath.cos(t) / cmath.sin(t)
def sech(t): return 1 / cmath.cosh(t)
def csch(t): return 1 / cmath.sinh(t)
def coth(t): return cmath.cosh(t) / cmath.sinh(t)


NAMES = {"sin": cmath.sin, "cos": cmath.cos, "tan": cmath.tan, "sec": sec, "csc": csc, "cot": cot,
         "sinh": cmath.sinh, "cosh": cmath.cosh, "tanh": cmath.tanh, "sech": sech, "csch": csch,
         "coth": coth, "arcsin": cmath.asin, "arccos": cmath.acos, "arctan": cmath.atan,
         "arcsinh": cmath.asinh, "arccosh": cmath.acosh, "arctanh": cmath.atanh, "ln": cmath.log,
         "log": cmath.log10, "exp": cmath.exp, "sqrt": cmath.sqrt, "abs": abs, "e": math.e, "pi": math.pi}


def value(expression, x):
    # The notebook writes pi as the Symbol-font letter p, quoted; a constant of integration c_N
    # adds nothing to the derivative.
    text = re.sub(r"\bc_\d+", "0", expression.replace("'p", "pi")).replace("^", "**")
    return complex(eval(text, {"__builtins__": {}}, dict(NAMES, x=x)))


def check(path, interval):
    with open(path, encoding="latin-1") as f:
        text = f.read().replace("~\n ", "")
    m = re.search(r"~A\(\(Integral\((.*?)\*d\*x\)\)=(.*?)\)~p", text)
    if m is None:
        fail("%s holds no statement about an integral" % path)
    integrand, result = m.groups()
    if "Integral(" in result:
        fail("%s: the integral of %s is left as written: %s" % (path, integrand, result))
    if re.search(r"\d\.\d", result):
        fail("%s: the integral of %s has approximate numbers: %s" % (path, integrand, result))
    lo, hi = interval
    rng = random.Random(1234)
    judged = 0
    for _ in range(200):
        if judged >= 12:
            break
        x = rng.uniform(lo, hi)
        try:
            want = value(integrand, x)
            h = 1e-5 * (1 + abs(x))
            got = (value(result, x + h) - value(result, x - h)) / (2 * h)
        except (ValueError, ZeroDivisionError, OverflowError):
            continue
        if abs(want.imag) > 1e-12 or abs(want) > 1e4 or not cmath.isfinite(got):
            continue
        judged += 1
        if abs(got - want) > 1e-5 * (1 + abs(want)):
            fail("%s: the derivative of %s is %s at x = %g, not the integrand %s = %s"
                 % (path, result, got, x, integrand, want))
    if judged < 5:
        fail("%s: too few points to judge %s against %s" % (path, result, integrand))


def main():
    check_saved_files(check, lambda arg: tuple(float(v) for v in arg.split(",")))


if __name__ == "__main__":
    main()
