#!/usr/bin/python3
"""Numeric integration beside QUADPACK, in one run.

Runs the quadrature benchmark (our side: integrand evaluations, error and CPU time for each
integral of the suite) and QUADPACK through scipy.integrate.quad on the same twelve integrals at
the same tolerance (1e-8 absolute and relative), and prints both with the ratios: evaluations and
time ours / QUADPACK's, and the errors side by side. The goal is evaluations and time <= 1.5x
QUADPACK's with an error at most QUADPACK's.

For the times, QUADPACK gets the integrands compiled as C (a small library built here with cc and
handed to quad as LowLevelCallables), so that it calls no Python per value, as ours calls no
interpreter; its time still includes quad's own fixed cost of a few microseconds per call. The
two sides are timed alternately for a few rounds (the best round of each counts), so that both
see the same load of a shared machine.

  bench/numeric/quadrature_vs_quadpack.py [path/to/quadrature_bench] [rounds]

scipy comes from the Debian package python3-scipy, which tools/install-deps installs.
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import time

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
# The same integrands in C, in the order of SUITE + EXTRA.
C_INTEGRANDS = """
#include <math.h>
double f0(double x) { return x * x; }
double f1(double x) { return 1 / (1 + x * x); }
double f2(double x) { return sqrt(x); }
double f3(double x) { return x == 0 ? 1 : sin(x) / x; }
double f4(double x) { return cos(x); }
double f5(double x) { return x * sin(50 * x); }
double f6(double x) { return exp(-x); }
double f7(double x) { return exp(-x * x); }
double f8(double x) { return 1 / (1 + x * x); }
double f9(double x) { return 1 / (x * x); }
double f10(double x) { return log(x); }
double f11(double x) { return 1 / sqrt(x); }
double f12(double x) { return fabs(x - 1); }
"""


def ours(binary):
    out = subprocess.run([binary, "--benchmark_filter=BM_Suite", "--benchmark_format=json",
                          "--benchmark_min_time=0.1"], check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        seconds = b["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
        rows[b["label"]] = (int(b["evaluations"]), b["error"], b["met"], seconds)
    return rows


def c_integrands(folder):
    import ctypes
    from scipy import LowLevelCallable
    source = os.path.join(folder, "integrands.c")
    library = os.path.join(folder, "integrands.so")
    with open(source, "w") as out:
        out.write(C_INTEGRANDS)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", library, source, "-lm"], check=True)
    lib = ctypes.CDLL(library)
    functions = []
    for k in range(len(SUITE + EXTRA)):
        f = getattr(lib, f"f{k}")
        f.restype = ctypes.c_double
        f.argtypes = (ctypes.c_double,)
        functions.append(LowLevelCallable(f))
    return functions


def quadpack_times(quad, functions):
    times = []
    for f, (_, _, lo, hi, _) in zip(functions, SUITE + EXTRA):
        # The mean over calls for a tenth of a second, as Google Benchmark takes ours.
        calls = 0
        start = time.process_time()
        while calls == 0 or time.process_time() - start < 0.1:
            quad(f, lo, hi, epsabs=TOLERANCE, epsrel=TOLERANCE)
            calls += 1
        times.append((time.process_time() - start) / calls)
    return times


def main():
    quad = scipy_quad()
    binary = bench_binary()
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory() as folder:
        functions = c_integrands(folder)
        mine, peer = None, None
        for _ in range(rounds):
            run = ours(binary)
            mine = run if mine is None else {k: v[:3] + (min(v[3], mine[k][3]),) for k, v in run.items()}
            times = quadpack_times(quad, functions)
            peer = times if peer is None else [min(a, b) for a, b in zip(peer, times)]
    print(f"{'integral':24} {'evals':>6} {'QUADPACK':>8} {'ratio':>6}   {'error':>9} {'QUADPACK':>9}"
          f"   {'us':>7} {'QUADPACK':>8} {'ratio':>6}  verdict")
    worst = 0.0
    worst_time = 0.0
    misses = 0
    for k, (name, f, lo, hi, exact) in enumerate(SUITE + EXTRA):
        if k == len(SUITE):
            print(f"largest evaluation ratio {worst:.2f}, largest time ratio {worst_time:.2f}; "
                  f"{misses} of {len(SUITE)} integrals miss the goal")
            print("not in the suite:")
        value, _, info = quad(f, lo, hi, epsabs=TOLERANCE, epsrel=TOLERANCE, full_output=1)[:3]
        theirs_evals = info["neval"]
        theirs_error = abs(value - exact)
        evals, error, met, seconds = mine[name]
        ratio = evals / theirs_evals
        time_ratio = seconds / peer[k]
        if k < len(SUITE):
            worst = max(worst, ratio)
            worst_time = max(worst_time, time_ratio)
        # An error counts as no worse when it is at most QUADPACK's, or a tie in rounding: within
        # four units of the last place of the value.
        tie = error <= 4 * math.ulp(exact)
        ok = ratio <= 1.5 and time_ratio <= 1.5 and (error <= theirs_error or tie)
        if k < len(SUITE):
            misses += not ok
        print(f"{name:24} {evals:6d} {theirs_evals:8d} {ratio:6.2f}   {error:9.1e} {theirs_error:9.1e}   "
              f"{1e6 * seconds:7.2f} {1e6 * peer[k]:8.2f} {time_ratio:6.2f}  "
              f"{'ok' if ok else 'MISSED'}{' (rounding tie)' if ok and error > theirs_error else ''}"
              f"{'' if met else ' (our estimate missed the tolerance)'}")


if __name__ == "__main__":
    main()
