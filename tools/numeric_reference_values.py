#!/usr/bin/env python3
"""Writes tests/numeric/data/special_values.tsv: reference values of the special and built-in
functions at chosen points, computed with mpmath at 40 significant digits, with the tolerance
each row is held to. The test numeric_special_tests reads the file; run it with
QUANTORA_ACCURACY_TABLE=1 to print our value, the reference and the error of every row.

Usage: tools/numeric_reference_values.py > tests/numeric/data/special_values.tsv
Needs python3-mpmath (Debian package)."""

import mpmath as mp

mp.mp.dps = 40


def d(text):
    """The exact value of the double that the text reads as, as the program sees it."""
    return mp.mpf(float(text))


rows = []


def emit(name, order, re, im, ref, kind, tol, note=""):
    ref = mp.mpc(ref)
    rows.append((name, order, re, im, mp.nstr(ref.real, 20), mp.nstr(ref.imag, 20), kind, tol, note))


# Tolerances say what each method promises, not what a row happens to reach:
# - Lanczos g = 5, six terms: about 1e-13 relative for arguments of moderate size, but its error
#   bound is 2e-10, which it approaches for large arguments (and through the reflection for
#   negative ones).
# - Order-0/1 approximations: J and Y absolute 2e-8 (Hart's rationals below 8, the asymptotic
#   forms from 8, both quoted at about 1e-8); upward recurrence in Y makes the error relative
#   where Y is large. I and K relative 6e-7 (Abramowitz and Stegun 9.8.1-9.8.8 bound the scaled
#   functions by 1.6e-7 to 2.2e-7).
# - Temme's method with EPS = 1e-10: relative 1e-9.
# - Airy: 1/sqrt(3) carried to 8 digits, relative 2e-9 (absolute where Ai and Bi oscillate).
# - Elementary functions: the C library, relative 1e-15; complex ones 1e-14.

for x in ["0.001", "0.5", "1.5", "2.5", "3.7", "5.5", "10.5", "20.5", "50.5", "100.5", "170.5",
          "-0.5", "-1.5", "-2.5", "-10.5", "-0.999", "-1.001", "-20.5"]:
    v = mp.gamma(d(x))
    tol = "1e-13" if abs(float(x)) <= 10 else "2e-10"
    emit("gamma", "-", x, "0", v, "rel", tol)

for re, im in [("1", "1"), ("0.5", "0.5"), ("2", "-3"), ("-1.5", "0.5"), ("5", "10"),
               ("0.1", "0"), ("-3.3", "-2"), ("10", "0.5")]:
    v = mp.gamma(mp.mpc(d(re), d(im)))
    emit("cgamma", "-", re, im, v, "rel", "1e-10")

bessel = {"J": mp.besselj, "Y": mp.bessely, "I": mp.besseli, "K": mp.besselk}
for name, f in bessel.items():
    for n in ["0", "1", "2", "5", "10", "20"]:
        for x in ["0.1", "1", "2.5", "5", "7.99", "8", "10", "20", "50", "200"]:
            v = f(d(n), d(x))
            if name in "JY":
                if name == "Y" and abs(v) > 1:
                    emit(name, n, x, "0", v, "rel", "2e-8")
                else:
                    emit(name, n, x, "0", v, "abs", "2e-8")
            else:
                if abs(v) < 1e-290 or abs(v) > 1e290:
                    continue
                emit(name, n, x, "0", v, "rel", "6e-7")
    for nu in ["0.5", "0.3333333333333333", "2.7", "-0.3", "-2.5", "7.25"]:
        for x in ["0.5", "1.999", "2", "5", "30"]:
            v = f(d(nu), d(x))
            emit(name, nu, x, "0", v, "rel", "1e-9")

for x in ["-10", "-5", "-1", "-0.1", "0.1", "1", "2", "5", "10"]:
    emit("Ai", "-", x, "0", mp.airyai(d(x)), "abs" if float(x) < 0 else "rel", "2e-9")
    emit("Bi", "-", x, "0", mp.airybi(d(x)), "abs" if float(x) < 0 else "rel", "2e-9")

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

print("# Reference values of the special and built-in functions; written by")
print("# tools/numeric_reference_values.py with mpmath at 40 digits. Columns: function, order (Bessel)")
print("# or id (fn), argument real and imaginary part (imaginary '-': the real path), reference real")
print("# and imaginary part, tolerance kind (abs or rel, on the complex modulus) and tolerance.")
for r in rows:
    print("\t".join(r[:8]))
