#!/usr/bin/python3
"""Writes tests/numeric/data/special_values.tsv: reference values of the special and built-in
functions at chosen points, computed with mpmath at 40 significant digits, with the tolerance
each row is held to. The test numeric_special_tests reads the file; run it with
QUANTORA_ACCURACY_TABLE=1 to print our value, the reference and the error of every row.

Usage: tools/numeric_reference_values.py > tests/numeric/data/special_values.tsv
       tools/numeric_reference_values.py --sweep SEED COUNT > FILE
The second form writes COUNT random points over the whole domain of the special functions
instead; QUANTORA_REFERENCE_FILE=FILE makes the reference test check that file as well.
Needs python3-mpmath (Debian package)."""

import random
import sys

import mpmath as mp

mp.mp.dps = 40


def d(text):
    """The exact value of the double that the text reads as, as the program sees it."""
    return mp.mpf(float(text))


rows = []


def emit(name, order, re, im, ref, kind, tol, note=""):
    ref = mp.mpc(ref)
    rows.append((name, order, re, im, mp.nstr(ref.real, 20), mp.nstr(ref.imag, 20), kind, tol, note))


# Special functions are held to the bound they are built for: a relative error of 1e-14, except
# near a zero, where the error may be 1e-15 of the function's scale (the size of the oscillation:
# the modulus |H| = sqrt(J^2 + Y^2) for J and Y above the turning point, sqrt(Ai^2 + Bi^2) for
# the Airy functions of negative argument, |I_v| + |2/pi sin(v pi) K_v| for I of negative
# order). A row is "rel 1e-14" or, where the scale allows more, "abs" with 1e-15 of the scale.
REL, ABS_OF_SCALE = mp.mpf("1e-14"), mp.mpf("1e-15")


def special(name, order, re, im, v, scale=0):
    v = mp.mpc(v)
    if ABS_OF_SCALE * scale > REL * abs(v):
        emit(name, order, re, im, v, "abs", mp.nstr(ABS_OF_SCALE * scale, 3))
    else:
        emit(name, order, re, im, v, "rel", "1e-14")


def representable(v):
    return 1e-300 < abs(v) < 1e300


def comment(text):
    rows.append(("#", text))


comment("Values the earlier approximations got wrong: Gamma(1e-300) came out 2.6e16, Gamma(1e-15)")
comment("2.8% off, Gamma(170.5) 1.2e-10 off and Gamma(-170.5) -0; J0 near its first zero 1e-4 of")
comment("its value off, Y3(7.5) 8e-8, Bi(0) and Ai(0) 1.2e-8")
for x in ["1e-300", "1e-15", "170.5", "-170.5"]:
    special("gamma", "-", x, "-", mp.gamma(d(x)))
special("J", "0", "2.4048", "-", mp.besselj(0, d("2.4048")), abs(mp.hankel1(0, d("2.4048"))))
special("Y", "3", "7.5", "-", mp.bessely(3, d("7.5")), abs(mp.hankel1(3, d("7.5"))))
special("Bi", "-", "0", "-", mp.airybi(0))
special("Ai", "-", "0", "-", mp.airyai(0))

comment("Gamma by the calculator's Gamma function: near 0, near the poles, large and very negative")
for x in ["-1e-300", "-1e-15", "1e-8", "0.5", "1.5", "2.5", "3.7", "5.5", "10.5", "20.5", "50.5",
          "100.5", "171.6", "-0.5", "-1.5", "-2.5", "-10.5", "-0.999", "-1.001", "-0.9999999999",
          "-2.0000000000001", "-20.5", "-100.5", "-175.3", "-177.7"]:
    special("gamma", "-", x, "-", mp.gamma(d(x)))
comment("Factorial of a real through the factorial operator: x! = Gamma(x + 1) without rounding x + 1")
for x in ["4.5", "150.3", "169.7", "-0.5", "-1.4999999999", "1e-300", "-170.5"]:
    special("xfact", "-", x, "-", mp.gamma(d(x) + 1))

comment("Complex Gamma: both half planes, near the poles, large imaginary parts, near overflow")
for re, im in [("1", "1"), ("0.5", "0.5"), ("2", "-3"), ("-1.5", "0.5"), ("5", "10"),
               ("0.1", "1e-20"), ("-3.3", "-2"), ("10", "0.5"), ("-2", "1e-10"),
               ("1e-300", "1e-300"), ("0.5", "100"), ("30", "200"), ("-50.5", "3"),
               ("100", "-50"), ("1000", "5000"), ("170", "1"), ("1e-5", "-2"), ("-7.25", "40")]:
    special("cgamma", "-", re, im, mp.gamma(mp.mpc(d(re), d(im))))
for re, im in [("4.5", "0.5"), ("150.3", "2"), ("-2.5", "-1e-3")]:
    special("cfact", "-", re, im, mp.gamma(mp.mpc(d(re), d(im)) + 1))

bessel = {"J": mp.besselj, "Y": mp.bessely, "I": mp.besseli, "K": mp.besselk}


def bessel_scale(name, nu, x):
    if name in "JY" and x > abs(nu):
        return abs(mp.hankel1(abs(nu), x))
    if name == "I" and nu < 0:
        return abs(mp.besseli(-nu, x)) + abs(2 / mp.pi * mp.sin(-nu * mp.pi) * mp.besselk(-nu, x))
    return 0


def bessel_row(name, order, x):
    nu, xv = d(order), d(x)
    v = bessel[name](nu, xv)
    if isinstance(v, mp.mpc) or not representable(v):
        return
    special(name, order, x, "-", v, bessel_scale(name, nu, xv))


comment("Bessel functions of integer order, from tiny to large arguments; negative orders and")
comment("arguments by the symmetries")
for name in bessel:
    for n in ["0", "1", "2", "5", "10", "20", "100"]:
        for x in ["1e-300", "1e-5", "0.1", "1", "2.5", "5", "7.99", "8", "10", "20", "50", "200",
                  "1e4", "1e10"]:
            bessel_row(name, n, x)
    for n, x in [("-3", "4.5"), ("-4", "0.7"), ("3", "-4.5"), ("4", "-0.7")]:
        if name in "JI" or not x.startswith("-"):
            bessel_row(name, n, x)
comment("K and I at large arguments, up to where I overflows and K underflows")
for name in "IK":
    for n in ["0", "1", "3", "50"]:
        for x in ["100", "500", "700", "705"]:
            bessel_row(name, n, x)
comment("Bessel functions of real order, either side of x = 2 and large arguments")
for name in bessel:
    for nu in ["0.5", "0.3333333333333333", "2.7", "-0.3", "-2.5", "7.25", "-30.6"]:
        for x in ["1e-3", "0.5", "1.999", "2", "5", "30", "1000"]:
            bessel_row(name, nu, x)
comment("J0 and Y0 at their first three zeros (the nearest doubles), J1 and J of order 2.7 at their first")
for k in [1, 2, 3]:
    for name, nu, zero in [("J", 0, mp.besseljzero(0, k)), ("Y", 0, mp.besselyzero(0, k))]:
        bessel_row(name, str(nu), repr(float(zero)))
bessel_row("J", "1", repr(float(mp.besseljzero(1, 1))))
bessel_row("J", "2.7", repr(float(mp.besseljzero(2.7, 1))))

comment("Airy functions: near 0, either side of the changes of method, zeros, large arguments")
airy_points = ["-1e9", "-1e6", "-1e4", "-500", "-60", "-50.5", "-49", "-10", "-5", "-2", "-1.01",
               "-1", "-0.5", "-1e-7", "1e-7", "0.1", "0.5", "1", "1.01", "2", "5", "10", "50",
               "100"]
airy_points += [repr(float(mp.airyaizero(k))) for k in [1, 2, 3]]
airy_points += [repr(float(mp.airybizero(k))) for k in [1, 2, 3]]
for x in airy_points:
    xv = d(x)
    scale = mp.hypot(mp.airyai(xv), mp.airybi(xv)) if xv < 0 else 0
    for name, f in [("Ai", mp.airyai), ("Bi", mp.airybi)]:
        if representable(f(xv)):
            special(name, "-", x, "-", f(xv), scale)

# Elementary functions by id: real argument (im "-") through EvRealFunction, else
# EvComplexFunction.
real_cases = [
    (256, "2", mp.sin), (256, "1e-8", mp.sin), (257, "1e3", mp.cos), (258, "1.5", mp.tan),
    (260, "0.3", mp.csc), (262, "-0.7", mp.cot), (272, "0.5", mp.asin), (273, "-0.9", mp.acos),
    (274, "100", mp.atan), (278, "-1", lambda x: mp.pi / 2 - mp.atan(x)), (288, "-3", mp.sinh),
    (289, "700", mp.cosh), (290, "0.25", mp.tanh), (291, "-20", mp.exp), (304, "-1e8", mp.asinh),
    (304, "0.5", mp.asinh), (305, "3", mp.acosh), (305, "1e200", mp.acosh),
    (306, "0.5", mp.atanh), (307, "1e-300", mp.ln), (32, "2", mp.log10),
]
for fid, x, f in real_cases:
    emit("fn", str(fid), x, "-", f(d(x)), "rel", "1e-15")

complex_cases = [
    (256, ("1", "2"), mp.sin), (257, ("1", "2"), mp.cos), (258, ("0.5", "-1"), mp.tan),
    (272, ("2", "0"), None), (305, ("0.5", "0"), None), (307, ("-1", "0"), mp.ln),
    (291, ("1", "1"), mp.exp), (290, ("1", "1"), mp.tanh), (32, ("-100", "0"), mp.log10),
    (304, ("0.5", "2"), mp.asinh), (306, ("2", "1"), mp.atanh), (274, ("0.5", "0.5"), mp.atan),
]
for fid, (re, im), f in complex_cases:
    z = mp.mpc(d(re), d(im))
    if fid == 272:  # on the cut: -i ln(iz + sqrt(1 - z^2)) with sqrt(-3 + 0i) = -i sqrt 3
        v = -1j * mp.ln(1j * z - 1j * mp.sqrt(3))
    elif fid == 305:  # ln(z + sqrt(z^2 - 1)) with sqrt(-0.75 + 0i) = -i sqrt(0.75)
        v = mp.ln(z - 1j * mp.sqrt(mp.mpf("0.75")))
    else:
        v = f(z)
    emit("fn", str(fid), re, im, v, "rel", "1e-14")



def sweep(seed, count):
    """Random points over the domain: Gamma on the whole real line where it is finite, complex
    Gamma where its value is a double, Bessel functions of integer and real orders from tiny to
    large arguments, Airy functions far out on both sides."""
    rng = random.Random(seed)

    def logu(lo, hi):
        return 10 ** rng.uniform(lo, hi)

    def text(x):
        return repr(float(x))

    kinds = ["gamma", "xfact", "cgamma", "J", "Y", "I", "K", "Ai"]
    while len(rows) < count:
        kind = rng.choice(kinds)
        if kind in ("gamma", "xfact"):
            x = text(rng.choice([rng.uniform(-178, 171), logu(-300, 0), -logu(-300, 0)]))
            v = mp.gamma(d(x) + (1 if kind == "xfact" else 0))
            if representable(v):
                special(kind, "-", x, "-", v)
        elif kind == "cgamma":
            big = rng.random() < 0.3
            re = text(rng.uniform(-1e3, 1e3) if big else rng.uniform(-60, 60))
            im = text(rng.uniform(-3e3, 3e3) if big else rng.uniform(-60, 60))
            v = mp.gamma(mp.mpc(d(re), d(im)))
            if representable(v):
                special("cgamma", "-", re, im, v)
        elif kind in "JYIK":
            order = str(rng.randint(-60, 200)) if rng.random() < 0.5 else text(rng.uniform(-40, 40))
            x = logu(-5, 6 if kind in "JY" else 2.85)
            if kind in "JI" and float(order).is_integer() and rng.random() < 0.2:
                x = -x
            try:
                bessel_row(kind, order, text(x))
            except (mp.libmp.NoConvergence, ValueError):
                pass
        else:
            x = text(rng.choice([rng.uniform(-100, 100), -logu(2, 9)]))
            xv = d(x)
            scale = mp.hypot(mp.airyai(xv), mp.airybi(xv)) if xv < 0 else 0
            for name, f in [("Ai", mp.airyai), ("Bi", mp.airybi)]:
                if representable(f(xv)):
                    special(name, "-", x, "-", f(xv), scale)


if len(sys.argv) == 4 and sys.argv[1] == "--sweep":
    rows.clear()
    sweep(int(sys.argv[2]), int(sys.argv[3]))
    for r in rows:
        print("\t".join(r[:8]))
    sys.exit(0)

print("# Reference values of the special and built-in functions; written by")
print("# tools/numeric_reference_values.py with mpmath at 40 digits. Columns: function, order (Bessel)")
print("# or id (fn), argument real and imaginary part (imaginary '-': the real path), reference real")
print("# and imaginary part, tolerance kind (abs or rel, on the complex modulus) and tolerance.")
for r in rows:
    print("# " + r[1] if r[0] == "#" else "\t".join(r[:8]))
