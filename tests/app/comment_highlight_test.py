"""The highlight of a comment that moved while it was edited, on the program's own start-up: runs
scripts/comment_split_highlight.qs headless in a fresh folder and finds, with PIL, the lines of
text and the highlighted rows in its window dump.

usage: comment_highlight_test.py PROGRAM SCRIPT"""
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
        image = Image.open("split.png").convert("RGB")
        w, h = image.size
        pixels = image.load()
        columns = range(TEXT_LEFT, w - SCROLL_BAR)
        ink = [y for y in range(h - SCROLL_BAR) if any(sum(pixels[x, y]) < 300 for x in columns)]
        lit = [y for y in range(h - SCROLL_BAR) if any(pixels[x, y] == HIGHLIGHT for x in columns)]
        lines = bands(ink)
        # Declarations, the placeholder, "xy" and "ab cd".
        if len(lines) < 4:
            fail("the dump shows %d lines of text: %s" % (len(lines), lines))
        if not lit:
            fail("nothing is highlighted")
        first, last = lines[-1]
        if lit[0] <= lines[-2][1] or not (lit[0] <= last and lit[-1] >= first):
            fail("the highlight lies at rows %d..%d, the edited text at %d..%d" % (lit[0], lit[-1], first, last))
        with open("split.vnb", "rb") as f:
            saved = f.read()
        if b"*xy" not in saved or b"*ab cd" not in saved:
            fail("the split comments were not saved as typed")
    print("comment highlight: on the edited comment's line")


main()
