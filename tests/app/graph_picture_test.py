"""A graph picture end to end: runs the program headless on scripts/graph_picture.qs in a fresh
folder. The pasted PNG's pixels are blue, the PostScript in its PostScript chunk draws a red
frame with a red diagonal: the window shows the pixels, the saved notebook keeps the chunk
through closing and reopening, and on the printed page (rendered by Ghostscript) the picture is
the PostScript, placed on the picture's zone, and no pixel of the PNG.

usage: graph_picture_test.py PROGRAM SCRIPT"""
import os
import subprocess
import sys
import tempfile

from notebook_pictures import png_records, run_headless
from PIL import Image, PngImagePlugin

WIDTH, HEIGHT = 120, 80
POSTSCRIPT = """%!PS-Adobe-2.0 EPSF-1.2
%%BoundingBox: 0 0 120 80
%%EndComments
1 0 0 setrgbcolor 4 setlinewidth
2 2 moveto 118 2 lineto 118 78 lineto 2 78 lineto closepath stroke
2 2 moveto 118 78 lineto stroke
showpage
"""


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def box(image, test):
    """The bounding box (left, top, right, bottom) of the pixels passing test, or None."""
    px = image.load()
    w, h = image.size
    xs, ys = [], []
    for y in range(h):
        for x in range(w):
            if test(px[x, y]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def blue(p):
    return p[2] > 200 and p[0] < 80 and p[1] < 80


def red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        info = PngImagePlugin.PngInfo()
        info.add_text("PostScript", POSTSCRIPT, zip=True)
        Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 255)).save("graph.png", pnginfo=info)
        run, env = run_headless(program, script, folder)
        if run.returncode != 0:
            fail("exit %d\n%s" % (run.returncode, run.stderr.decode("latin-1")[-3000:]))

        # On screen: the pixels.
        window = Image.open("window.png").convert("RGB")
        shown = box(window, blue)
        if shown is None or (shown[2] - shown[0] + 1, shown[3] - shown[1] + 1) != (WIDTH, HEIGHT):
            fail("the window does not show the picture's pixels: %r" % (shown,))

        # Saved, reopened, saved again: the PNG keeps its PostScript chunk.
        records = png_records("again.vnb")
        if len(records) != 1:
            fail("the reopened notebook holds %d pictures" % len(records))
        with open("saved.png", "wb") as f:
            f.write(records[0])
        saved = Image.open("saved.png")
        if saved.text.get("PostScript", "").replace("\r", "\n") != POSTSCRIPT:
            fail("the saved picture lost its PostScript: %r" % saved.text.keys())

        # Printed: the PostScript in place of the pixels.
        ps = open("out.ps", "rb").read().decode("latin-1")
        if "mUFOpicstr" in ps or "%%BeginDocument: graph picture" not in ps:
            fail("the page does not carry the picture's PostScript")
        gs = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
                             "-sOutputFile=page-%d.png", "out.ps"], capture_output=True)
        if gs.returncode != 0:
            fail("Ghostscript: " + gs.stdout.decode("latin-1") + gs.stderr.decode("latin-1"))
        page = Image.open("page-1.png").convert("RGB")
        if box(page, blue) is not None:
            fail("the page shows the picture's pixels")
        drawn = box(page, red)
        if drawn is None:
            fail("the page shows no PostScript drawing")
        # The picture's zone on the page is its size in points times the page port's whole
        # point (4 units at 300 dpi, where a point is 4.19): a little smaller than 120 x 80.
        w, h = drawn[2] - drawn[0] + 1, drawn[3] - drawn[1] + 1
        if not (0.93 * WIDTH <= w <= WIDTH + 1 and 0.93 * HEIGHT <= h <= HEIGHT + 1):
            fail("the PostScript is %dx%d on the page, the picture %dx%d" % (w, h, WIDTH, HEIGHT))
        # Upright: the diagonal runs from the bottom-left corner to the top-right one.
        px = page.load()
        if not any(red(px[drawn[0] + 30, drawn[3] - 20 + d]) for d in range(-5, 6)):
            fail("the diagonal does not start at the bottom-left corner")
        if any(red(px[drawn[0] + 30, drawn[1] + 20 + d]) for d in range(-5, 6)):
            fail("the PostScript is upside down")
    print("ok")


main()
