#!/usr/bin/python3
"""The Fourier transform beside numpy's, in one run.

Runs fourier_bench (our complex transform of 2^16 to 2^20 values) and numpy.fft.fft on the same
values, alternately for a few rounds so that both see the same load of a shared machine, and
prints each side's CPU time per transform (the best round's mean) and the ratio (ours / numpy's). The goal is a ratio <= 1.

  bench/numeric/fourier_vs_numpy.py [path/to/fourier_bench] [rounds]

numpy comes from the Debian package python3-numpy (a dependency of python3-scipy, which
tools/install-deps installs).
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SIZES = [1 << p for p in range(16, 21)]


def bench_binary():
    if len(sys.argv) > 1:
        return sys.argv[1]
    for build in ("build/rel", "build/release", "build/debug"):
        path = os.path.join(ROOT, build, "bin", "fourier_bench")
        if os.path.exists(path):
            return path
    sys.exit("fourier_bench not found: build with -DQUANTORA_BENCH=ON or pass its path")


def ours(binary):
    sizes = "|".join(str(n) for n in SIZES)
    out = subprocess.run([binary, f"--benchmark_filter=BM_Fourier1/({sizes})$", "--benchmark_format=json",
                          "--benchmark_min_time=0.2"], check=True, capture_output=True, text=True).stdout
    return {int(b["name"].split("/")[1]): b["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
            for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}


def theirs(np):
    times = {}
    for n in SIZES:
        # The values the benchmark transforms: sin(0.37 k), k = 1 .. 2n, as re, im pairs.
        a = np.sin(0.37 * np.arange(1, 2 * n + 1)).view(np.complex128)
        # The mean over calls for a fifth of a second, as Google Benchmark takes ours.
        calls = 0
        start = time.process_time()
        while calls == 0 or time.process_time() - start < 0.2:
            np.fft.fft(a)
            calls += 1
        times[n] = (time.process_time() - start) / calls
    return times


def main():
    try:
        import numpy as np
    except ImportError:
        sys.exit("numpy is missing: run tools/install-deps (Debian package python3-numpy)")
    binary = bench_binary()
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    mine = {n: float("inf") for n in SIZES}
    peer = {n: float("inf") for n in SIZES}
    for _ in range(rounds):
        for n, t in ours(binary).items():
            mine[n] = min(mine[n], t)
        for n, t in theirs(np).items():
            peer[n] = min(peer[n], t)
    print(f"{'length':>8} {'ours ms':>9} {'numpy ms':>9} {'ratio':>6}")
    for n in SIZES:
        print(f"{'2^' + str(n.bit_length() - 1):>8} {1e3 * mine[n]:9.2f} {1e3 * peer[n]:9.2f} {mine[n] / peer[n]:6.2f}")
    print(f"largest ratio {max(mine[n] / peer[n] for n in SIZES):.2f} (goal <= 1)")


if __name__ == "__main__":
    main()
