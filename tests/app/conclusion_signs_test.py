"""A conclusion's derivation on screen: runs the program headless on scripts/conclusion_signs.qs
in a fresh folder and compares the window with the row-reduced conclusion's derivation and the
window after the derivation was removed. Three places differ, left to right: the icon, the
equation's sign (an arrow, with its head taller than its shaft, against "=") and, beside the
equation, the derivation text that only a derived conclusion shows.

usage: conclusion_signs_test.py PROGRAM SCRIPT"""
import sys
import tempfile

from notebook_pictures import fail, run_script
from PIL import Image, ImageChops


def dark(p):
    return sum(p) < 300


def groups(columns, gap=6):
    """Runs of the sorted columns, split where they are more than gap apart: [(first, last)]."""
    runs = []
    for x in columns:
        if runs and x - runs[-1][1] <= gap:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return [tuple(r) for r in runs]


def ink_rows(image, x, top, bottom):
    px = image.load()
    return [y for y in range(top, bottom + 1) if dark(px[x, y])]


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        run_script(program, script, folder)
        derived = Image.open("derived.png").convert("RGB")
        dropped = Image.open("dropped.png").convert("RGB")
        diff = ImageChops.difference(derived, dropped).convert("L").point(lambda v: 255 if v > 40 else 0)
        where = diff.getbbox()
        if where is None:
            fail("removing the derivation changed nothing on screen")
        top, bottom = where[1], where[3] - 1
        px = diff.load()
        columns = [x for x in range(diff.width) if any(px[x, y] for y in range(top, bottom + 1))]
        places = groups(columns)
        if len(places) != 3:
            fail("the windows differ in %d places, %r" % (len(places), places))
        icon, sign, text = places

        # The text: ink beside the equation in the derived window, none in the other.
        a, b = derived.load(), dropped.load()
        inked = lambda p, x0, x1: any(dark(p[x, y]) for x in range(x0, x1 + 1) for y in range(top, bottom + 1))
        if not inked(a, *text) or inked(b, *text):
            fail("the derivation text is not shown beside the derived conclusion only")

        # The sign: an arrow's head spans more rows at its right than its shaft does at its left;
        # the two bars of "=" span the same rows all along.
        def spans(image):
            x0, x1 = sign
            heights = [len(ink_rows(image, x, top, bottom)) for x in range(x0, x1 + 1)]
            heights = [h for h in heights if h]
            return heights
        arrow, equals = spans(derived), spans(dropped)
        if not arrow or not equals:
            fail("no sign drawn between the sides: %r %r" % (arrow, equals))
        head = arrow.index(max(arrow))
        if max(arrow) < min(arrow) + 2 or head < len(arrow) // 2:
            fail("the derived conclusion's sign is no arrow: column heights %r" % arrow)
        if max(equals) > min(equals) + 1:
            fail("the plain conclusion's sign is not '=': column heights %r" % equals)
    print("ok")


main()
