"""The highlight of a comment that moved while it was edited, on the program's own start-up: runs
scripts/comment_split_highlight.qs headless in a fresh folder and finds, with PIL, the lines of
text and the highlighted rows in its window dump.

usage: comment_highlight_test.py PROGRAM SCRIPT"""
import sys
import tempfile

from PIL import Image

from notebook_pictures import bands, fail, run_script, text_and_highlight


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        run_script(program, script, folder)
        ink, lit = text_and_highlight(Image.open("split.png").convert("RGB"), 1 << 30)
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
