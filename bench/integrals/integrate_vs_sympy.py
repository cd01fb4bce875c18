#!/usr/bin/python3
"""Symbolic integration beside sympy, in one run.

Runs the integrator benchmark (our side: for each of the 200 integrands of
bench/integrals/integrands.txt the time of Simplify on the integral, whether it was answered and
whether the answer differentiates back) and sympy's integrate on the same integrands, in the same
run, and prints both: answered and right (differentiated back at sample points) on each side, the
total and the slowest times, and the ratio of the times (ours / sympy's) over all the integrands
and over those both answer. An integral sympy has not finished after the time limit (30 s) counts
as not answered and for the limit's time.

  bench/integrals/integrate_vs_sympy.py [path/to/integrator_bench] [--list]

--list prints every integrand with both times and answers. sympy comes from the Debian package
python3-sympy (apt-get install python3-sympy).
"""
import json
import math
import os
import random
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
LIMIT = 30


def sympy_module():
    try:
        import sympy
        return sympy
    except ImportError:
        sys.exit("sympy is missing: apt-get install python3-sympy")


def bench_binary(args):
    for a in args:
        if not a.startswith("--"):
            return a
    for build in ("build/rel", "build/release", "build/debug"):
        path = os.path.join(ROOT, build, "bin", "integrator_bench")
        if os.path.exists(path):
            return path
    sys.exit("integrator_bench not found: build with -DQUANTORA_BENCH=ON or pass its path")


def integrands():
    with open(os.path.join(HERE, "integrands.txt")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def to_sympy(text, sympy):
    """The program's text (@%[u] a square root, @$[u, n] a root, ^ a power) as a sympy expression."""
    t = text
    for _ in range(10):
        t = re.sub(r"@%\[([^\[\]]*)\]", r"sqrt(\1)", t)
        t = re.sub(r"@\$\[([^\[\],]*),([^\[\]]*)\]", r"real_root(\1,\2)", t)
    t = t.replace("^", "**")
    names = {"x": sympy.Symbol("x", real=True), "e": sympy.E, "pi": sympy.pi, "ln": sympy.log,
             "log": lambda u: sympy.log(u, 10), "arcsin": sympy.asin, "arccos": sympy.acos,
             "arctan": sympy.atan, "arcsinh": sympy.asinh, "arccosh": sympy.acosh, "arctanh": sympy.atanh,
             "sqrt": sympy.sqrt, "real_root": sympy.real_root}
    for f in ("sin", "cos", "tan", "sec", "csc", "cot", "sinh", "cosh", "tanh", "sech", "csch", "coth", "exp"):
        names[f] = getattr(sympy, f)
    return sympy.sympify(t, locals=names)


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


def differentiates_back(sympy, F, f, x):
    """F' against f at sample points of [0.2, 2.5] where f is real and finite; None when too few."""
    dF = sympy.diff(F, x)
    rng = random.Random(1234)
    judged = 0
    for _ in range(40):
        if judged >= 8:
            break
        at = rng.uniform(0.2, 2.5)
        try:
            want = complex(f.subs(x, at).evalf())
            got = complex(dF.subs(x, at).evalf())
        except (TypeError, ValueError, ZeroDivisionError, OverflowError):
            continue
        if not all(map(math.isfinite, (want.real, want.imag, got.real, got.imag))):
            continue
        if abs(want.imag) > 1e-12 or abs(want) > 1e6:
            continue
        judged += 1
        if abs(got - want) > 1e-6 * (1 + abs(want)):
            return False
    return True if judged >= 3 else None


def theirs(sympy, texts):
    rows = []
    signal.signal(signal.SIGALRM, on_alarm)
    for text in texts:
        f = to_sympy(text, sympy)
        x = sympy.Symbol("x", real=True)
        start = time.perf_counter()
        answered, right = False, False
        try:
            signal.alarm(LIMIT)
            F = sympy.integrate(f, x)
            signal.alarm(0)
            seconds = time.perf_counter() - start
            answered = not F.has(sympy.Integral)
            if answered:
                signal.alarm(LIMIT)
                right = differentiates_back(sympy, F, f, x) is not False
                signal.alarm(0)
        except Timeout:
            seconds = LIMIT
        except Exception:  # sympy raising on an integrand it cannot take counts as no answer
            signal.alarm(0)
            seconds = time.perf_counter() - start
        rows.append((seconds, answered, right))
    return rows


def ours(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.01"], check=True,
                         capture_output=True, text=True).stdout
    rows = []
    for b in json.loads(out)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        rows.append((b["real_time"] * scale, b["answered"] > 0, b["checked"] > 0))
    return rows


def main():
    sympy = sympy_module()
    texts = integrands()
    mine = ours(bench_binary(sys.argv[1:]))
    if len(mine) != len(texts):
        sys.exit("the benchmark ran %d integrands, the list holds %d" % (len(mine), len(texts)))
    peer = theirs(sympy, texts)
    if "--list" in sys.argv:
        print(f"{'integrand':44} {'ours ms':>9} {'sympy ms':>9}  ours  sympy")
        for text, m, p in zip(texts, mine, peer):
            mark = lambda r: ("right" if r[2] else "WRONG") if r[1] else "-"
            print(f"{text[:44]:44} {1e3 * m[0]:9.1f} {1e3 * p[0]:9.1f}  {mark(m):5} {mark(p)}")
    n = len(texts)
    for name, rows in (("ours", mine), ("sympy", peer)):
        answered = sum(1 for r in rows if r[1])
        right = sum(1 for r in rows if r[1] and r[2])
        total = sum(r[0] for r in rows)
        slowest = max(r[0] for r in rows)
        print(f"{name:6} answered {answered:3} of {n} ({100.0 * answered / n:.1f}%), {right} differentiate back; "
              f"total {total:.2f} s, slowest {1e3 * slowest:.0f} ms")
    both = [(m[0], p[0]) for m, p in zip(mine, peer) if m[1] and p[1]]
    only_ours = sum(1 for m, p in zip(mine, peer) if m[1] and not p[1])
    only_theirs = sum(1 for m, p in zip(mine, peer) if p[1] and not m[1])
    ratio_all = sum(r[0] for r in mine) / sum(r[0] for r in peer)
    ratio_both = sum(a for a, _ in both) / sum(b for _, b in both) if both else float("nan")
    print(f"time ratio ours / sympy: {ratio_all:.3f} over all {n}, {ratio_both:.3f} over the {len(both)} both answer")
    print(f"answered by ours only: {only_ours}, by sympy only: {only_theirs}")


if __name__ == "__main__":
    main()
