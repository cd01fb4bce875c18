"""Pictures end to end: runs the program headless on scripts/pictures.qs in a fresh folder and
checks what it left there, reading the pictures with PIL, independently of the program.

usage: pictures_test.py PROGRAM SCRIPT"""
import os
import re
import sys
import tempfile

from notebook_pictures import png_records, run_headless
from PIL import Image


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def rgb(image):
    return image.convert("RGB")


def find(small, big):
    """The top-left corner where small lies pixel for pixel in big, or None."""
    sw, sh = small.size
    bw, bh = big.size
    s, b = small.load(), big.load()
    for y in range(bh - sh + 1):
        for x in range(bw - sw + 1):
            if all(s[i, j] == b[x + i, y + j] for j in range(sh) for i in range(sw)):
                return x, y
    return None


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        palette = Image.new("P", (7, 5))
        palette.putpalette([255, 0, 0, 0, 128, 255, 20, 200, 20] + [0] * 759)
        for y in range(5):
            for x in range(7):
                palette.putpixel((x, y), (x + y) % 3)
        palette.save("palette.png")
        edited = Image.new("RGB", (9, 6), (250, 200, 0))
        edited.putpixel((4, 3), (0, 0, 0))
        edited.save("edited.png")
        whole = open("palette.png", "rb").read()
        open("cut.png", "wb").write(whole[:len(whole) // 2])
        run, env = run_headless(program, script, folder)
        if run.returncode != 0:
            fail("exit %d\n%s" % (run.returncode, run.stderr.decode("latin-1")[-3000:]))

        # The copied picture is the statement as the window shows it, in a two-point white border.
        copied = rgb(Image.open("copied.png"))
        w, h = copied.size
        px = copied.load()
        border = [px[x, y] for x in range(w) for y in range(h)
                  if x < 2 or y < 2 or x >= w - 2 or y >= h - 2]
        if any(p != (255, 255, 255) for p in border):
            fail("the copied picture's border is not white")
        inner = copied.crop((2, 2, w - 2, h - 2))
        if all(p == (255, 255, 255) for p in inner.getdata()):
            fail("the copied picture is blank")
        if find(inner, rgb(Image.open("typed.png"))) is None:
            fail("the copied picture is not the statement as the window draws it")

        # The RTF holds the same PNG, sized in points.
        rtf = open("copied.rtf", "rb").read().decode("latin-1")
        m = re.search(r"\\picw(\d+)\\pich(\d+).*\\pngblip[^{]*\{\\\*\\blipuid [0-9a-f]{32}\}([0-9a-f\n]+)\}\}\}$",
                      rtf, re.S)
        if not m:
            fail("the RTF has no PNG picture group:\n" + rtf[:400])
        if (int(m.group(1)), int(m.group(2))) != (w, h):
            fail("the RTF's picture size is not the PNG's")
        if bytes.fromhex(m.group(3).replace("\n", "")) != open("copied.png", "rb").read():
            fail("the RTF's picture is not the copied PNG")

        # Pasted, saved, reopened and saved again: the same bytes, the picture unchanged.
        records = png_records("pictures.vnb")
        png = open("copied.png", "rb").read()
        if len(records) != 1 or records[0][:len(png)] != png:
            fail("the saved picture comment does not hold the copied PNG")
        if open("pictures-again.vnb", "rb").read() != open("pictures.vnb", "rb").read():
            fail("the reopened notebook saves different bytes")

        # Another program's palette PNG pastes as a picture of its colours.
        records = png_records("palette.vnb")
        if len(records) != 2:
            fail("the palette PNG did not paste as a second picture")
        with open("pasted.png", "wb") as f:
            f.write(records[1])
        if list(rgb(Image.open("pasted.png")).getdata()) != list(rgb(palette).getdata()):
            fail("the pasted palette picture has other pixels")

        # The cut-off PNG changed nothing.
        if open("after-bad.vnb", "rb").read() != open("palette.vnb", "rb").read():
            fail("a PNG that does not decode changed the notebook")

        # The double-clicked picture went out as a PNG file of the cache's edits folder.
        edits = os.path.join(env["XDG_CACHE_HOME"], "Quantora", "edits")
        sent = os.listdir(edits) if os.path.isdir(edits) else []
        if len(sent) != 1 or not sent[0].endswith(".png"):
            fail("no picture was written for editing: %r" % sent)

        # The application saved its edit over that file: the notebook saved afterwards holds
        # the edit in place of the palette picture, and the first picture as it was.
        records = png_records("edited.vnb")
        if len(records) != 2 or records[0] != png_records("palette.vnb")[0]:
            fail("the edited notebook does not hold its two pictures")
        with open("returned.png", "wb") as f:
            f.write(records[1])
        if list(rgb(Image.open("returned.png")).getdata()) != list(edited.getdata()):
            fail("the saved edit did not come back into the notebook")
    print("ok")


main()
