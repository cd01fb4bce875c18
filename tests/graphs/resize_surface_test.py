"""A 3-D graph made wider by its resize corner, headless on the program's own start-up: the saddle
surface's frame dragged from 320 by 320 to 560 by 320 is saved so, and in the window dump the
surface and its floor's labels stay clear of the frame (8 pixels at least; a box scaled by the
longer side reaches it), while the surface is not shrunk (as tall as half the frame at least).

usage: resize_surface_test.py PROGRAM SCRIPT SURFACE.vnb"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def dark(p):
    return p[0] < 90 and p[1] < 90 and p[2] < 90


def main():
    program, script, fixture = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(fixture, folder)
        env = dict(os.environ)
        for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            env[name] = os.path.join(folder, name.lower())
        done = subprocess.run([program, "--headless", "--script", script, os.path.basename(fixture)], cwd=folder,
                              env=env, capture_output=True, timeout=110)
        if done.returncode != 0:
            fail("exit %d\n%s" % (done.returncode, done.stderr.decode("latin-1")[-3000:]))
        saved = open(os.path.join(folder, "saved.vnb"), "rb").read().decode("latin-1")
        if "~Z1 1 320 560 0" not in saved:
            fail("the frame was not resized to 560 by 320")
        image = Image.open(os.path.join(folder, "graph-dump.png")).convert("RGB")
    px = image.load()
    w, h = image.size

    def run(cells):
        best = r = 0
        for c in cells:
            r = r + 1 if dark(c) else 0
            best = max(best, r)
        return best

    # The frame's top and bottom edges: the rows with a dark run of 400 pixels; its left edge the
    # column with a dark run of 250; it is 560 wide (buttons and icons break its right edge).
    rows = [y for y in range(h) if run(px[x, y] for x in range(w)) >= 400]
    columns = [x for x in range(w) if run(px[x, y] for y in range(h)) >= 250]
    if not rows or not columns:
        fail("no frame found")
    top, bottom, left = min(rows), max(rows), min(columns)
    right = min(left + 559, w - 1)
    icon, buttons = 22, 32
    drawn = []
    for y in range(top + 2, bottom - 1):
        for x in range(left + 2, right - 1):
            if px[x, y] == (255, 255, 255):
                continue
            # The icons in the corners and the buttons down the right edge are the frame's own.
            if (x < left + icon or x > right - buttons) and (y < top + icon or y > bottom - icon):
                continue
            if x > right - buttons and y < top + 130:
                continue
            drawn.append((x, y))
    if not drawn:
        fail("nothing drawn in the frame")
    xs = [x for x, _ in drawn]
    ys = [y for _, y in drawn]
    clear = min(min(xs) - left, right - max(xs), min(ys) - top, bottom - max(ys))
    if clear < 8:
        fail("the drawing comes %d pixels from the frame: %r" % (clear, (min(xs), min(ys), max(xs), max(ys))))
    painted = [y for x, y in drawn if px[x, y][0] > px[x, y][2] + 60]
    if max(painted) - min(painted) < (bottom - top) / 2:
        fail("the surface is %d pixels tall in a frame of %d" % (max(painted) - min(painted), bottom - top))
    print("ok")


main()
