"""Roots derived again after their source changed, checked by arithmetic: runs the program headless
on a script in a fresh folder, then reads saved notebooks. In each, the source is the first
statement after the declaration of x without steps; every derived statement that has x alone on
one side and a number on the other is a root. Each root must satisfy the source (substituted
back), be up to date and not in error, and the roots must be as many as named and distinct.

usage: replay_roots_test.py PROGRAM SCRIPT FILE:COUNT..."""
import re

from notebook_pictures import check_saved_files, fail


def statements(text):
    """(expression, is derived, flags) of each statement ~A(...) in file order; flags is the
    conclusion's flag number after its steps (1 out of date, 2 in error), 0 for an assumption."""
    out = []
    for m in re.finditer(r"~A\(", text):
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        expression = text[m.end():i - 1]
        rest = text[i:]
        derived = re.match(r"~p\d+\n\d+ ~s", rest) is not None
        flags = 0
        if derived:
            at = rest.find("\n^")
            flags = ord(rest[at + 2]) - 32 if at >= 0 else -1
        out.append((expression, derived, flags))
    return out


def value(expression, x):
    return eval(expression.replace("^", "**"), {"__builtins__": {}}, {"x": x})


def check(path, count):
    with open(path, encoding="latin-1") as f:
        text = f.read()
    declared = text.find("(x)~p")
    if declared < 0:
        fail("%s declares no x" % path)
    found = statements(text[declared:])
    sources = [e for e, derived, _ in found if not derived]
    if not sources:
        fail("%s holds no source statement" % path)
    lhs, rhs = sources[0].split("=")
    roots = []
    for expression, derived, flags in found:
        if not derived:
            continue
        sides = expression.split("=")
        if len(sides) != 2 or "x" not in sides:
            fail("%s: %s is no root of %s" % (path, expression, sources[0]))
        if flags != 0:
            fail("%s: %s is saved out of date or in error (flags %d)" % (path, expression, flags))
        number = sides[1] if sides[0] == "x" else sides[0]
        root = float(value(number, 0))
        if abs(value(lhs, root) - value(rhs, root)) > 1e-9:
            fail("%s: x = %s does not satisfy %s" % (path, number, sources[0]))
        roots.append(root)
    if len(roots) != count or len(set(roots)) != count:
        fail("%s: roots %s of %s, wanted %d distinct" % (path, roots, sources[0], count))


def main():
    check_saved_files(check, int)


if __name__ == "__main__":
    main()
