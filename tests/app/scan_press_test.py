"""A press during a flash of the statement scan keeps the flashed statement selected, on the
program's own start-up: runs scripts/scan_press.qs headless in a fresh folder and finds, with
PIL, the lines of text and the highlighted rows in its window dump.

usage: scan_press_test.py PROGRAM SCRIPT"""
import sys
import tempfile

from PIL import Image

from notebook_pictures import bands, fail, run_script, text_and_highlight


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        run_script(program, script, folder)
        # The statements' text, left of the page-width mark along the top edge.
        ink, lit = text_and_highlight(Image.open("scanned.png").convert("RGB"), 300)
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
