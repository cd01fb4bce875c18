#!/usr/bin/python3
"""Numeric integration beside QUADPACK, in one run.

Runs the quadrature benchmark (our side: integrand evaluations and error for each integral of the
suite) and QUADPACK through scipy.integrate.quad on the same twelve integrals at the same
tolerance (1e-8 absolute and relative), and prints both with the ratios: evaluations ours /
QUADPACK, and the errors side by side. The goal is evaluations <= 1.5x QUADPACK's with an error at
most QUADPACK's.

  bench/numeric/quadrature_vs_quadpack.py [path/to/quadrature_bench]

scipy comes from the Debian package python3-scipy, which tools/install-deps installs.
"""
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def scipy_quad():
    try:
        from scipy.integrate import quad
        return quad
    except ImportError:
        sys.exit("scipy is missing: run tools/install-deps (Debian package python3-scipy)")


def bench_binary():
    if len(sys.argv) > 1:
        return sys.argv[1]
    for build in ("build/rel", "build/release", "build/debug"):
        path = os.path.join(ROOT, build, "bin", "quadrature_bench")
        if os.path.exists(path):
            return path
    sys.exit("quadrature_bench not found: build with -DQUANTORA_BENCH=ON or pass its path")


INF = math.inf
# name, integrand, lower, upper, exact value: the same suite as quadrature_bench.cpp.
SUITE = [
    ("x^2 on [0, 1]", lambda x: x * x, 0, 1, 1 / 3),
    ("1/(1+x^2) on [0, 1]", lambda x: 1 / (1 + x * x), 0, 1, math.pi / 4),
    ("x^1/2 on [0, 1]", math.sqrt, 0, 1, 2 / 3),
    ("sin(x)/x on [-1, 1]", lambda x: 1.0 if x == 0 else math.sin(x) / x, -1, 1, 1.8921661407343660),
    ("cos on [0, 100]", math.cos, 0, 100, math.sin(100)),
    ("x sin(50x) on [0, pi]", lambda x: x * math.sin(50 * x), 0, math.pi, -math.pi / 50),
    ("e^-x on [0, inf)", lambda x: math.exp(-x), 0, INF, 1),
    ("e^-x^2 on R", lambda x: math.exp(-x * x), -INF, INF, math.sqrt(math.pi)),
    ("1/(1+x^2) on R", lambda x: 1 / (1 + x * x), -INF, INF, math.pi),
    ("x^-2 on [1, inf)", lambda x: 1 / (x * x), 1, INF, 1),
    ("ln x on [0, 1]", math.log, 0, 1, -1),
    ("x^-1/2 on [0, 1]", lambda x: 1 / math.sqrt(x), 0, 1, 2),
]
# Printed after the suite and not counted in its goal: a kink inside the range, where our estimate
# is checked by halving the pieces next to it once more (QUADPACK's estimate is not, and is too
# small for some positions of a kink).
EXTRA = [("|x-1| on [0, 2]", lambda x: abs(x - 1), 0, 2, 1)]
TOLERANCE = 1e-8


def ours(binary):
    out = subprocess.run([binary, "--benchmark_filter=BM_Suite", "--benchmark_format=json",
                          "--benchmark_min_time=0.01"], check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        rows[b["label"]] = (int(b["evaluations"]), b["error"], b["met"])
    return rows


def main():
    quad = scipy_quad()
    mine = ours(bench_binary())
    print(f"{'integral':24} {'evals':>6} {'QUADPACK':>8} {'ratio':>6}   {'error':>9} {'QUADPACK':>9}  verdict")
    worst = 0.0
    misses = 0
    for k, (name, f, lo, hi, exact) in enumerate(SUITE + EXTRA):
        if k == len(SUITE):
            print(f"largest evaluation ratio {worst:.2f}; {misses} of {len(SUITE)} integrals miss the goal")
            print("not in the suite:")
        value, _, info = quad(f, lo, hi, epsabs=TOLERANCE, epsrel=TOLERANCE, full_output=1)[:3]
        theirs_evals = info["neval"]
        theirs_error = abs(value - exact)
        evals, error, met = mine[name]
        ratio = evals / theirs_evals
        if k < len(SUITE):
            worst = max(worst, ratio)
        # An error counts as no worse when it is at most QUADPACK's, or a tie in rounding: within
        # four units of the last place of the value.
        tie = error <= 4 * math.ulp(exact)
        ok = ratio <= 1.5 and (error <= theirs_error or tie)
        if k < len(SUITE):
            misses += not ok
        print(f"{name:24} {evals:6d} {theirs_evals:8d} {ratio:6.2f}   {error:9.1e} {theirs_error:9.1e}  "
              f"{'ok' if ok else 'MISSED'}{' (rounding tie)' if ok and error > theirs_error else ''}"
              f"{'' if met else ' (our estimate missed the tolerance)'}")


if __name__ == "__main__":
    main()
