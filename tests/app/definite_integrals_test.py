"""Definite integrals simplified in the running program, checked by arithmetic: runs the program
headless on a script in a fresh folder, then reads saved notebooks. In each, the conclusion
(integral from a to b of f dx) = value is checked against a quadrature of f of this test's own
(composite 5-point Gauss-Legendre, 400 and 800 panels, the panels at the limits cut in halves
toward them 100 and 150 times so that ln x or 1/sqrt x at a limit is integrated to the last
digits): where the two quadratures agree the value must agree with them; where they do not (f
unbounded inside or not integrable at a limit, the integral diverges) the conclusion must keep
the integral. FILE:value names a file whose integral must be evaluated,
FILE:any one that may also keep it.

usage: definite_integrals_test.py PROGRAM SCRIPT FILE:value|FILE:any..."""
import math
import re

from notebook_pictures import check_saved_files, fail

NODES = [(0.0, 0.5688888888888889), (-0.5384693101056831, 0.4786286704993665),
         (0.5384693101056831, 0.4786286704993665), (-0.9061798459386640, 0.2369268850561891),
         (0.9061798459386640, 0.2369268850561891)]
NAMES = {name: getattr(math, name) for name in ("sin", "cos", "tan", "atan", "log", "sqrt", "exp", "pi")}
NAMES.update({"arctan": math.atan, "ln": math.log, "e": math.e, "abs": abs,
              "sec": lambda t: 1 / math.cos(t), "cot": lambda t: 1 / math.tan(t)})


def value(expression, x=0.0):
    # The notebook writes pi as the Symbol-font letter p, quoted.
    text = expression.replace("'p", "pi").replace("^", "**")
    return float(eval(text, {"__builtins__": {}}, dict(NAMES, x=x)))


def panel(integrand, l, r):
    return sum(0.5 * (r - l) * weight * value(integrand, l + (r - l) * (0.5 + 0.5 * node))
               for node, weight in NODES)


def towards(integrand, end, inner, levels):
    total = 0.0
    for level in range(levels):
        near = end + (inner - end) / 2.0 ** (level + 1)
        if near == end:
            break
        total += panel(integrand, near, end + (inner - end) / 2.0 ** level)
    return total


def quadrature(integrand, lo, hi, panels, levels):
    h = (hi - lo) / panels
    total = towards(integrand, lo, lo + h, levels) - towards(integrand, hi, hi - h, levels)
    for p in range(1, panels - 1):
        total += panel(integrand, lo + h * p, lo + h * (p + 1))
    return total


def check(path, must_evaluate):
    with open(path, encoding="latin-1") as f:
        text = f.read().replace("~\n ", "")
    m = re.search(r"~A\(\(Integral\((.*?)\*d\*x\):\((.*?)\):\((.*?)\)\)=(.*?)\)~p", text)
    if m is None:
        fail("%s holds no conclusion about a definite integral" % path)
    integrand, lo, hi, result = m.groups()
    lo, hi = value(lo), value(hi)
    coarse, fine = quadrature(integrand, lo, hi, 400, 100), quadrature(integrand, lo, hi, 800, 150)
    bounded = abs(fine - coarse) <= 1e-9 * (1 + abs(fine))
    if "Integral(" in result:
        if must_evaluate:
            fail("%s: the integral of %s from %g to %g is left as written" % (path, integrand, lo, hi))
        return
    if not bounded:
        fail("%s: %s is unbounded between %g and %g, yet its integral was given the value %s"
             % (path, integrand, lo, hi, result))
    got = value(result)
    if abs(got - fine) > 1e-8 * (1 + abs(fine)):
        fail("%s: the integral of %s from %g to %g is %.12g, not %s = %.12g"
             % (path, integrand, lo, hi, fine, result, got))


def main():
    check_saved_files(check, lambda kind: kind == "value")


if __name__ == "__main__":
    main()
