"""Help tips of the palette on the program's own start-up: runs scripts/palette_tips.qs headless
in a fresh folder and reads where the yellow tip lies in each window dump, with PIL.

usage: palette_tips_test.py PROGRAM SCRIPT"""
import sys
import tempfile

from PIL import Image

from notebook_pictures import fail, run_script

TIP = (255, 255, 153)


def yellow_columns(path):
    """The leftmost and rightmost column holding tip-coloured pixels, or None."""
    image = Image.open(path).convert("RGB")
    w, h = image.size
    pixels = image.load()
    columns = [x for x in range(w) if any(pixels[x, y] == TIP for y in range(h))]
    return (columns[0], columns[-1]) if columns else None


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        run_script(program, script, folder)
        # A tip is 200 units wide, 24 units beside the pointer; its one-unit black frame lies
        # just inside the yellow zone.
        right = yellow_columns("tip-right.png")
        if right is None:
            fail("no tip with Ctrl held over Simplify")
        if right != (36 + 24, 36 + 223):
            fail("the tip over Simplify lies at columns %s, not right of the pointer" % (right,))
        left = yellow_columns("tip-left.png")
        if left is None:
            fail("no tip near the right edge")
        if left != (490 - 224, 490 - 25):
            fail("the tip near the right edge lies at columns %s, not left of the pointer" % (left,))
        if yellow_columns("tip-none.png") is not None:
            fail("a tip shows without Ctrl")
    print("palette tips: as expected")


main()
