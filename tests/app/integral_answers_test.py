"""Antiderivatives worked in the running program, checked by arithmetic: runs the program headless
on a script in a fresh folder, then reads saved notebooks. In each, the conclusion
(integral of f dx) = F must hold an antiderivative: no integral left, no approximate number
(a decimal point) when f is exact, and dF/dx = f at sample points where f is real, by central
differences in complex arithmetic (ln of a negative number is complex, its derivative is not).

usage: integral_answers_test.py PROGRAM SCRIPT FILE:exact..."""
import cmath
import re

from notebook_pictures import check_saved_files, fail

POINTS = [0.6180339887, -0.8314696123, 1.3762819610, -1.9129452507, 2.7320508076, -2.2360679775,
          0.2679491924, 3.6055512755, -0.4142135624, 5.8309518948]


def real_root(u, n):
    n = round(n.real)
    if u.imag == 0 and u.real < 0 and n % 2 == 1:
        return -((-u.real) ** (1.0 / n))
    return u ** (1.0 / n)


NAMES = {"sqrt": cmath.sqrt, "ln": cmath.log, "exp": cmath.exp, "sin": cmath.sin, "cos": cmath.cos,
         "tan": cmath.tan, "arctan": cmath.atan, "arcsin": cmath.asin, "arccos": cmath.acos,
         "sinh": cmath.sinh, "cosh": cmath.cosh, "tanh": cmath.tanh, "abs": abs, "pi": cmath.pi,
         "e": cmath.e, "rt": real_root}


def python_text(text):
    """The notebook's infix text as a Python expression: root(u):(n) becomes rt(u, n), pi is
    written as the quoted Symbol-font letter p, constants of integration c_N are 0."""
    text = text.replace("'p", "pi")
    text = re.sub(r"\bc_\d+", "0", text)
    while "root(" in text:
        start = text.index("root(")
        depth, i = 0, start + 4
        while True:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            if depth == 0:
                break
            i += 1
        radicand = text[start + 5:i]
        if text[i + 1:i + 3] != ":(":
            fail("unexpected root form in %s" % text)
        depth, j = 0, i + 2
        while True:
            depth += {"(": 1, ")": -1}.get(text[j], 0)
            if depth == 0:
                break
            j += 1
        text = text[:start] + "rt((" + radicand + "), (" + text[i + 3:j] + "))" + text[j + 1:]
    return text.replace("^", "**")


def value(expression, x):
    return complex(eval(expression, {"__builtins__": {}}, dict(NAMES, x=complex(x))))


def check(path, _):
    with open(path, encoding="latin-1") as f:
        text = f.read().replace("~\n ", "")
    m = re.search(r"~A\(\(Integral\((.*?)\*d\*x\)\)=(.*?)\)~p", text)
    if m is None:
        fail("%s holds no conclusion about an integral" % path)
    integrand, result = m.groups()
    if "Integral(" in result:
        fail("%s: the integral of %s is left as written: %s" % (path, integrand, result))
    if re.search(r"\d\.\d|\d\.(?!\d)", result):
        fail("%s: the antiderivative of %s holds approximate numbers: %s" % (path, integrand, result))
    f, big_f = python_text(integrand), python_text(result)
    judged = 0
    for x in POINTS:
        try:
            want = value(f, x)
            h = 1e-5 * (1 + abs(x))
            got = (value(big_f, x + h) - value(big_f, x - h)) / (2 * h)
        except (ZeroDivisionError, ValueError, OverflowError):
            continue
        if abs(want.imag) > 1e-12:
            continue
        judged += 1
        if abs(got - want) > 1e-6 * (1 + abs(want)):
            fail("%s: d/dx of %s is %s at x = %g, not %s" % (path, result, got, x, want))
    if judged < 5:
        fail("%s: too few points to judge %s" % (path, result))


def main():
    check_saved_files(check, lambda kind: kind)


if __name__ == "__main__":
    main()
