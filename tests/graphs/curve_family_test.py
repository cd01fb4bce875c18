"""A family of curves end to end, headless on the program's own start-up: the graph of
(x, a sin(x) / 29) over (x = 0 : 2 pi)(a = 0 : 29) at resolution 5 (30 members, a = 0, 1, ..., 29)
and the same graph holding those 30 curves one by one are each opened, drawn in idle time,
exported as EPS, printed and saved. The window dumps, the exported graphs and the printed pages
(rendered by Ghostscript) of the two are the same pixels; the family's own dump shows the curve
of every tenth member where plain arithmetic puts it; Save As keeps the family's range.

usage: curve_family_test.py PROGRAM SCRIPT FAMILY.vnb MEMBERS.vnb"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def run(program, script, fixture, folder):
    os.makedirs(folder)
    shutil.copy(fixture, os.path.join(folder, "curves.vnb"))
    env = dict(os.environ)
    for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(folder, name.lower())
    done = subprocess.run([program, "--headless", "--script", script, "curves.vnb"], cwd=folder, env=env,
                          capture_output=True, timeout=110)
    if done.returncode != 0:
        fail("exit %d\n%s" % (done.returncode, done.stderr.decode("latin-1")[-3000:]))
    for name in ("graph.eps", "page.ps"):
        out = os.path.join(folder, os.path.splitext(name)[0] + ".png")
        crop = ["-dEPSCrop"] if name.endswith(".eps") else []
        gs = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72"] + crop +
                            ["-sOutputFile=" + out, os.path.join(folder, name)], capture_output=True)
        if gs.returncode != 0 or not os.path.exists(out):
            fail("Ghostscript on %s: %s" % (name, (gs.stdout + gs.stderr).decode("latin-1")))


def black(p):
    return p[0] < 100 and p[1] < 100 and p[2] < 100


def frame(image):
    """The graph's frame (left, top, right, bottom): its left edge is the column, its top and
    bottom edges the rows holding the longest runs of black pixels; it is 352 pixels wide (the
    buttons and icons break its right edge)."""
    px = image.load()
    w, h = image.size

    def longest(cells):
        best = run = 0
        for c in cells:
            run = run + 1 if black(c) else 0
            best = max(best, run)
        return best

    rows = [longest(px[x, y] for x in range(w)) for y in range(h)]
    columns = [longest(px[x, y] for y in range(h)) for x in range(w)]
    wide = [y for y in range(h) if rows[y] >= 0.9 * max(rows)]
    tall = [x for x in range(w) if columns[x] >= 0.9 * max(columns)]
    return min(tall), min(wide), min(tall) + 351, max(wide)


def main():
    program, script, family, members = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as folder:
        run(program, script, family, os.path.join(folder, "family"))
        run(program, script, members, os.path.join(folder, "members"))
        for name in ("graph-dump.png", "graph.png", "page.png"):
            a = Image.open(os.path.join(folder, "family", name)).convert("RGB")
            b = Image.open(os.path.join(folder, "members", name)).convert("RGB")
            if a.size != b.size:
                fail("%s: the family's is %r, the members' %r" % (name, a.size, b.size))
            differ = ImageChops.difference(a, b).getbbox()
            if differ is not None:
                fail("%s: the family and its members differ in %r" % (name, differ))

        # The plot area is the frame less its margins (40 left, 10 top, 20 right, 25 bottom); the
        # window is x 0 .. 2 pi, y -1.2 .. 1.2.
        dump = Image.open(os.path.join(folder, "family", "graph-dump.png")).convert("RGB")
        left, top, right, bottom = frame(dump)
        gl, gt, gr, gb = left + 40, top + 10, right + 1 - 20, bottom + 1 - 25
        px = dump.load()
        for a in (0, 10, 20, 29):
            for k in range(1, 16):
                x = k * math.pi / 8
                y = a * math.sin(x) / 29
                h = gl + x / (2 * math.pi) * (gr - gl)
                v = gb - (y + 1.2) / 2.4 * (gb - gt)
                if not any(black(px[round(h) + dx, round(v) + dy]) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    fail("no black pixel near (%.1f, %.1f) for a = %d, x = %d pi/8" % (h, v, a, k))

        saved = open(os.path.join(folder, "family", "saved.vnb"), "rb").read().decode("latin-1")
        if "(x=0...2*'p)*(a=0...29)" not in saved.replace("~\n ", ""):
            fail("Save As lost the family's range:\n" + saved)
    print("ok")


main()
