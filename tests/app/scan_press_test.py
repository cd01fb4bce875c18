"""A press during a flash of the statement scan keeps the flashed statement selected, on the
program's own start-up: runs scripts/scan_press.qs headless in a fresh folder and finds, with
PIL, the lines of text and the highlighted rows in its window dump.

usage: scan_press_test.py PROGRAM SCRIPT"""
import os
import sys
import tempfile

from PIL import Image

from notebook_pictures import run_headless

HIGHLIGHT = (181, 213, 255)
TEXT_LEFT = 30  # right of the statement icons
SCROLL_BAR = 20  # the scroll bars along the right and bottom edges


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def bands(rows):
    """Runs of consecutive row numbers as (first, last)."""
    out = []
    for y in rows:
        if out and y == out[-1][1] + 1:
            out[-1] = (out[-1][0], y)
        else:
            out.append((y, y))
    return out


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        run, _ = run_headless(program, script, folder)
        if run.returncode != 0:
            fail("the program ended with %d: %s" % (run.returncode, run.stdout.decode(errors="replace")[-2000:]))
        image = Image.open("scanned.png").convert("RGB")
        w, h = image.size
        pixels = image.load()
        # The statements' text, left of the page-width mark along the top edge.
        columns = range(TEXT_LEFT, min(300, w - SCROLL_BAR))
        ink = [y for y in range(h - SCROLL_BAR) if any(sum(pixels[x, y]) < 300 for x in columns)]
        lit = [y for y in range(h - SCROLL_BAR) if any(pixels[x, y] == HIGHLIGHT for x in columns)]
        lines = bands(ink)
        # The leading comment, "a + 1" and "b + 1".
        if len(lines) != 3:
            fail("the dump shows %d lines of text: %s" % (len(lines), lines))
        if not lit:
            fail("nothing is highlighted: the scan did not stop at the press")
        first, last = lines[0]
        if not (lit[0] <= first and lit[-1] >= last and lit[-1] < lines[1][0]):
            fail("the highlight lies at rows %d..%d, the first statement at %d..%d" % (lit[0], lit[-1], first, last))
    print("ok")


if __name__ == "__main__":
    main()
