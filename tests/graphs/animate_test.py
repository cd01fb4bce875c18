"""Animation and graph export end to end, headless on the program's own start-up: the sin(x + t)
graph animated by Animate shows frames that change and rest after a press inside the frame; the
saved GIF, PNG sequence and MNG hold its 10 frames, each the curve sin(x + k pi/5) of its frame
(checked by plain arithmetic on the red pixels); the EPS files carry the frame's bounding box,
render in Ghostscript and show the curve; a 2-D graph's scene is refused and nothing written,
and the scene of the surface z = u w holds its 17 x 17 grid with every point on
the surface.

usage: animate_test.py PROGRAM ANIMATE.qs ANIMATED.vnb SURFACE.qs SURFACE.vnb"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageSequence


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def run(program, script, fixture, folder):
    if os.path.dirname(os.path.abspath(fixture)) != os.path.abspath(folder):
        shutil.copy(fixture, folder)
    env = dict(os.environ)
    for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(folder, name.lower())
    done = subprocess.run([program, "--headless", "--script", script, os.path.basename(fixture)], cwd=folder,
                          env=env, capture_output=True, timeout=110)
    if done.returncode != 0:
        fail("exit %d\n%s\n%s" % (done.returncode, done.stdout.decode(errors="replace"),
                                   done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")


def red(p):
    return p[0] > 180 and p[1] < 110 and p[2] < 110


def curve_error(image, shift):
    """The largest distance in pixels between the red curve and sin(x + shift), the curve's own
    extent standing for x in 0..2 pi and y in -1..1."""
    px = image.load()
    w, h = image.size
    columns = {}
    for x in range(w):
        ys = [y for y in range(h) if red(px[x, y])]
        if ys:
            columns[x] = ys
    if len(columns) < 50:
        return float("inf")
    left, right = min(columns), max(columns)
    top = min(min(ys) for ys in columns.values())
    bottom = max(max(ys) for ys in columns.values())
    middle, half = (top + bottom) / 2, (bottom - top) / 2
    worst = 0
    for x, ys in columns.items():
        t = (x - left) / (right - left) * 2 * math.pi
        # The line through a column may be a few pixels tall where the curve is steep: the
        # expected point must lie within the column's run.
        want = middle - math.sin(t + shift) * half
        worst = max(worst, 0 if min(ys) - 1 <= want <= max(ys) + 1 else min(abs(want - min(ys)), abs(want - max(ys))))
    return worst


def best_shift(image):
    return min(range(10), key=lambda k: curve_error(image, k * math.pi / 5))


def main():
    program, animate, animated, surface_script, surface = sys.argv[1:6]
    folder = tempfile.mkdtemp(prefix="animate_")
    run(program, animate, animated, folder)
    f = lambda name: os.path.join(folder, name)

    # On screen: frames change while it animates; after the press the graph rests.
    a, b = Image.open(f("frame-a.png")).convert("RGB"), Image.open(f("frame-b.png")).convert("RGB")
    if ImageChops.difference(a, b).getbbox() is None:
        fail("the window does not change while the graph animates")
    c, d = Image.open(f("rest-a.png")).convert("RGB"), Image.open(f("rest-b.png")).convert("RGB")
    if ImageChops.difference(c, d).getbbox() is not None:
        fail("the graph goes on moving after a press inside its frame")

    # The GIF: 10 frames of the plot area, frame k showing sin(x + k pi/5).
    gif = [frame.convert("RGB") for frame in ImageSequence.Iterator(Image.open(f("animation.gif")))]
    if len(gif) != 10:
        fail("the GIF holds %d frames" % len(gif))
    if gif[0].size != (351, 159):
        fail("GIF frames of %s" % (gif[0].size,))
    for k, frame in enumerate(gif):
        error = curve_error(frame, k * math.pi / 5)
        if error > 2:
            fail("GIF frame %d is %.1f pixels off sin(x + %d pi/5)" % (k, error, k))

    # The PNG sequence holds the same frames; the MNG holds 10 PNG frames.
    for k in range(10):
        name = f("sequence-%03d.png" % (k + 1))
        if not os.path.exists(name):
            fail("no " + os.path.basename(name))
        if curve_error(Image.open(name).convert("RGB"), k * math.pi / 5) > 2:
            fail("%s is not frame %d" % (os.path.basename(name), k))
    if os.path.exists(f("sequence-011.png")):
        fail("the sequence has more than 10 files")
    mng = open(f("movie.mng"), "rb").read()
    if not mng.startswith(b"\x8aMNG\r\n\x1a\n") or mng.count(b"IHDR") != 10:
        fail("the MNG does not hold 10 PNG frames")

    # EPS: the frame's bounding box; the plain one with its preview, the high-resolution one
    # without; Ghostscript draws the curve at the value the graph rests at.
    for name, preview in (("graph.eps", True), ("graph-high.eps", False)):
        text = open(f(name), "rb").read().decode("latin-1")
        if "%%BoundingBox: 0 0 351 159" not in text:
            fail(name + " lacks the bounding box 0 0 351 159")
        if ("%%BeginPreview" in text) != preview:
            fail(name + (" lacks its preview" if preview else " has a preview"))
        png = f(name + ".png")
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72", "-dEPSCrop",
                        "-sOutputFile=" + png, f(name)], check=True, capture_output=True)
        image = Image.open(png).convert("RGB")
        k = best_shift(image)
        if curve_error(image, k * math.pi / 5) > 2:
            fail("%s does not draw sin(x + t) at a frame's value" % name)

    # A 2-D graph has no scene: nothing is written (the script read the refusal in the log).
    if any(name.endswith(".wrl") for name in os.listdir(folder)):
        fail("a scene of the 2-D graph was written")

    # The notebook saved with the graph's definition row of t reads back (a row before the plots).
    log = run(program, os.path.join(os.path.dirname(animate), "reopen_animated.qs"), f("saved.vnb"), folder)
    if "13136" in log or not os.path.exists(f("reopened.png")):
        fail("the saved notebook does not read back:\n" + log)

    # The surface z = u w: 17 x 17 points, 256 colours, two passes of 256 triangles.
    run(program, surface_script, surface, folder)
    lines = open(f("surface.wrl")).read().split("\n")
    start = lines.index("Coordinate3 { point [")
    points = []
    for line in lines[start + 1:]:
        if not line.endswith(","):
            break
        points.append([float(v) for v in line.rstrip(",").split()])
    if len(points) != 289:
        fail("%d coordinate lines" % len(points))
    for x, y, z in points:
        if abs(x * y - 40 * z) > 2:
            fail("the point %g %g %g is not on z = u w" % (x, y, z))
    colours = lines.index("Material { diffuseColor [")
    n = 0
    while lines[colours + 1 + n].endswith(","):
        n += 1
    if n != 256:
        fail("%d colour lines" % n)
    faces = lines.index("coordIndex [")
    first = lines[faces + 1:faces + 257]
    if lines[faces + 257] != "" or len(lines[faces + 258:faces + 514]) != 256 or lines[faces + 514] != "]":
        fail("the triangles are not two passes of 256")
    if first[0] != "0, 1, 18, -1," or lines[faces + 258] != "0, 18, 17, -1,":
        fail("first triangles %s / %s" % (first[0], lines[faces + 258]))
    shutil.rmtree(folder)
    print("ok")


main()
