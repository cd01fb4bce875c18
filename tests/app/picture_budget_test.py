"""Pictures and memory. A PNG of 8192 x 8192 pixels (65 KB compressed, 256 MB decoded) pasted
from another program is refused with message 13157, the comment keeps its text only, and the
run's peak memory stays within a few megabytes of a run that pastes a 16 x 16 picture, which is
taken in. Pictures within the pixel budget but far larger than a screen (7000 x 7000,
1,000,000 x 64 and 2828 x 2828 pixels) are taken in at a peak of at most 200 MB over the small paste; the saved
notebook holds the pasted PNG unchanged, opens again with the picture drawn (a dump of the
window), and is written back with the same PNG. A notebook that holds a picture over the
budget (from elsewhere) opens whole: the picture is a box with a sentence saying why it is not
drawn, and saving writes it back unchanged. A picture of 16-bit pixels (an older notebook's
form, which is never written) opens as a PNG of the same colours: a small one is drawn, one over
the budget (8002 x 8000, a 170 MB record) is a box with its sentence, taken in at a peak of at
most 200 MB over opening a small picture; both are saved as PNG and open again as they were.

usage: picture_budget_test.py PROGRAM SCRIPT REOPEN_SCRIPT [PART]
Each part is a test of its own, so that the large pictures are taken in side by side: without
PART, the refused paste, 2828 x 2828 and the notebook holding a picture over the budget; "square",
7000 x 7000; "wide", 1,000,000 x 64; "sixteen-bit", the pictures of 16-bit pixels."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from notebook_pictures import png_records, with_picture, write_with_pixels16

# What a refused picture may cost beyond a small one: the compressed bytes and their copies.
SLACK_KB = 32 * 1024
# What a picture that is taken in may cost beyond a small one, whatever its size.
TAKEN_IN_KB = 200 * 1024
GREY = (0x80, 0x80, 0x80)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def grey_png(width, height):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = (b"\x00" + b"\x80" * width) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def run(program, script, folder):
    """Runs the script in folder: (log, peak resident KB).

    The peak is the program's own, as /usr/bin/time reports it for the child it starts. A child
    of this script would also count the resident size this script had when it forked (the
    kernel keeps the larger of the two), and making a big PNG takes more than the program."""
    env = dict(os.environ)
    for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(folder, name.lower())
    peak_file = os.path.join(folder, "peak.txt")
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file,
                              program, "--headless", "--script", script], cwd=folder, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = child.stdout.read().decode("latin-1")
    status = child.wait()
    if status != 0:
        fail("exit %d\n%s" % (status, log[-3000:]))
    with open(peak_file) as f:
        return log, int(f.read().split()[-1])


def paste(program, script, png, folder=None):
    """Runs the script with png as the clipboard's picture: (log, peak resident KB, records,
    saved bytes). The same run opens the saved notebook again (reopened.vnb, reopened.png); with
    a folder, the run's files stay there."""
    if folder is None:
        with tempfile.TemporaryDirectory() as scratch:
            return paste(program, script, png, scratch)
    open(os.path.join(folder, "paste.png"), "wb").write(png)
    log, peak = run(program, script, folder)
    saved = os.path.join(folder, "pasted.vnb")
    if not os.path.exists(saved):
        fail("pasted.vnb was not saved\n" + log[-3000:])
    return log, peak, png_records(saved), open(saved, "rb").read()


def grey_pixels(dump):
    """How many pixels of the window dump are the pictures' grey."""
    from PIL import Image
    return sum(1 for p in Image.open(dump).convert("RGB").getdata() if p == GREY)


def taken_in(program, script, reopen, width, height, small_peak):
    """A picture within the budget: pasted, saved, opened again, drawn and saved again, all in
    one run whose peak is bounded."""
    png = grey_png(width, height)
    with tempfile.TemporaryDirectory() as folder:
        log, peak, pictures, _ = paste(program, script, png, folder)
        if "dialog 803" in log:
            fail("%d x %d was refused, or reopening gave an alert\n%s" % (width, height, log[-2000:]))
        if not holds(pictures, png):
            fail("%d x %d: the saved notebook does not hold the pasted PNG" % (width, height))
        if peak > small_peak + TAKEN_IN_KB:
            fail("%d x %d: peak memory %d KB, %d KB more than pasting a small picture" %
                 (width, height, peak, peak - small_peak))
        again = os.path.join(folder, "reopened.vnb")
        if not os.path.exists(again) or not holds(png_records(again), png):
            fail("%d x %d: the reopened notebook was not written back with its PNG" % (width, height))
        grey = grey_pixels(os.path.join(folder, "reopened.png"))
        # The picture fills the window below its line; the strip is 64 points high.
        if grey < 64 * 200:
            fail("%d x %d: the reopened picture is not drawn (%d grey pixels)" % (width, height, grey))
        print("%d x %d (%d-byte PNG) pasted and reopened at %d KB over a small picture; %d grey "
              "pixels drawn, written back unchanged" % (width, height, len(png), peak - small_peak, grey))


def holds(records, png):
    """Whether the notebook's picture is the PNG (base-85 records pad it to whole words; the
    notebook holds one picture, and png_records may take a "`g" inside its data for another)."""
    return bool(records) and records[0] == png + b"\0" * (-len(png) % 4)


def frame_and_sentence(dump):
    """Whether the dump shows a long grey line (a box's top) with dark text below it."""
    from PIL import Image
    image = Image.open(dump).convert("RGB")
    width, height = image.size
    pixels = image.load()
    for y in range(height - 20):
        row = [pixels[x, y] for x in range(width - 20)]
        if sum(1 for p in row if p != (255, 255, 255) and p[0] == p[1] == p[2] and p[0] > 60) < 400:
            continue
        dark = sum(1 for yy in range(y + 2, y + 22) for x in range(width - 20)
                   if sum(pixels[x, yy]) < 200)
        return dark >= 50
    return False


def kept_over_budget(program, reopen, small_notebook, small_peak):
    """A notebook holding a picture over the budget opens whole, at a peak no higher than a
    small picture's, and writes it back; what it wrote opens and is written back the same."""
    png = grey_png(8192, 8192)
    with tempfile.TemporaryDirectory() as folder:
        notebook = with_picture(small_notebook.decode("latin-1"), png, 8192, 8192)
        open(os.path.join(folder, "pasted.vnb"), "wb").write(notebook.encode("latin-1"))
        log, peak = run(program, reopen, folder)
        if "dialog 803" in log:
            fail("the notebook with a picture over the budget gave an alert\n" + log[-2000:])
        if peak > small_peak + SLACK_KB:
            fail("a notebook holding 8192 x 8192: peak memory %d KB, %d KB more than a small picture" %
                 (peak, peak - small_peak))
        for name in ("reopened.vnb", "again.vnb"):
            again = os.path.join(folder, name)
            if not os.path.exists(again) or not holds(png_records(again), png):
                fail("the picture over the budget was not written back unchanged (%s)" % name)
        if b"*Hi" not in open(again, "rb").read():
            fail("the comment's text was not written back")
        if not frame_and_sentence(os.path.join(folder, "reopened.png")):
            fail("the picture over the budget is not shown as a box with its sentence")
        print("a notebook holding 8192 x 8192 opens whole at %d KB over a small picture; the picture "
              "is a box with a sentence and is written back unchanged, twice" % (peak - small_peak))


def widened(value):
    """The colour of a 16-bit pixel (x rrrrr ggggg bbbbb), five bits widened to eight."""
    return tuple((c << 3) | (c >> 2) for c in ((value >> 10) & 31, (value >> 5) & 31, value & 31))


def png_image(png):
    from io import BytesIO
    from PIL import Image
    Image.MAX_IMAGE_PIXELS = None
    return Image.open(BytesIO(png)).convert("RGB")


def one_colour_png(png, width, height, colour):
    """Whether png holds width x height RGB pixels all of colour, in rows without a filter (as
    the program writes them). Checked as it inflates, a few rows at a time, each piece compared
    in place with the rows it should be: a picture of 64 million pixels is never held."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    row = b"\0" + bytes(colour) * width
    rows_at_once = 16
    # Any piece of at most rows_at_once rows, wherever in a row it starts, lies in this.
    expected = row * (rows_at_once + 1)
    inflated, header, at = 0, None, 8
    inflater = zlib.decompressobj()
    while at + 8 <= len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        data, at = png[at + 8:at + 8 + length], at + 12 + length
        if kind == b"IHDR":
            header = data[:10]
        while kind == b"IDAT" and data:
            piece = inflater.decompress(data, rows_at_once * len(row))
            data = inflater.unconsumed_tail
            if not expected.startswith(piece, inflated % len(row)):
                return False
            inflated += len(piece)
    return header == struct.pack(">IIBB", width, height, 8, 2) and inflated == height * len(row)


def sixteen_bit(program, reopen, small_notebook):
    """Pictures of 16-bit pixels open as PNG: shown, saved and opened again as they came."""
    width, height = 300, 64
    values = [((x * 7) & 31) << 10 | ((y * 3) & 31) << 5 | ((x + y) & 31)
              for y in range(height) for x in range(width)]
    record = b"".join(v.to_bytes(2, "little") for v in values)
    expected = [widened(v) for v in values]
    with tempfile.TemporaryDirectory() as folder:
        write_with_pixels16(os.path.join(folder, "pasted.vnb"), small_notebook.decode("latin-1"),
                            width, height, record)
        # The peak of opening a small picture is what the large one is measured against.
        log, small_open_peak = run(program, reopen, folder)
        if "dialog 803" in log:
            fail("a notebook with 16-bit pixels gave an alert\n" + log[-2000:])
        again = os.path.join(folder, "reopened.vnb")
        pictures = png_records(again) if os.path.exists(again) else []
        if not pictures:
            fail("the 16-bit picture was not saved as a PNG")
        image = png_image(pictures[0])
        if image.size != (width, height) or list(image.getdata()) != expected:
            fail("the saved PNG does not hold the 16-bit picture's colours")
        if png_records(os.path.join(folder, "again.vnb"))[:1] != pictures[:1]:
            fail("the 16-bit picture saved as a PNG was not written back unchanged")
        from PIL import Image
        shown = set(Image.open(os.path.join(folder, "reopened.png")).convert("RGB").getdata())
        if len(shown & set(expected)) < 500:
            fail("the 16-bit picture is not drawn")
    print("a 16-bit picture of %d x %d opens, is drawn and is saved as a PNG of its colours"
          % (width, height))

    # 8002 x 8000: just over the pixel budget; 128 MB of pixels.
    width, height = 8002, 8000
    grey = 16 << 10 | 16 << 5 | 16
    with tempfile.TemporaryDirectory() as folder:
        notebook = os.path.join(folder, "pasted.vnb")
        write_with_pixels16(notebook, small_notebook.decode("latin-1"), width, height,
                            grey.to_bytes(2, "little") * 2)
        size = os.path.getsize(notebook)
        log, peak = run(program, reopen, folder)
        os.remove(notebook)
        if "dialog 803" in log:
            fail("the notebook with 16-bit pixels over the budget gave an alert\n" + log[-2000:])
        if peak > small_open_peak + TAKEN_IN_KB:
            fail("16-bit pixels over the budget: peak memory %d KB, %d KB more than opening a small "
                 "picture" % (peak, peak - small_open_peak))
        again = os.path.join(folder, "reopened.vnb")
        if not os.path.exists(again) or b"*Hi" not in open(again, "rb").read():
            fail("the notebook with 16-bit pixels over the budget was not written back whole")
        pictures = png_records(again)
        if not pictures:
            fail("the 16-bit picture over the budget was not saved as a PNG")
        png = pictures[0]
        if not one_colour_png(png, width, height, (132, 132, 132)):
            fail("the saved PNG is not the 16-bit picture: %d x %d of (132, 132, 132)" % (width, height))
        if not frame_and_sentence(os.path.join(folder, "reopened.png")):
            fail("the 16-bit picture over the budget is not shown as a box with its sentence")
        # The same run opened what it wrote and saved it again (within the same peak).
        if not holds(png_records(os.path.join(folder, "again.vnb")), png.rstrip(b"\0")):
            fail("the converted picture did not open again and was not written back unchanged")
    print("a notebook holding 16-bit pixels of %d x %d (%d MB) opens whole at %d KB over opening a "
          "small picture; the picture is a box with a sentence, saved as a PNG that opens again"
          % (width, height, size >> 20, peak - small_open_peak))


def main():
    program, script, reopen = sys.argv[1], sys.argv[2], sys.argv[3]
    small_log, small_peak, small_pictures, small_notebook = paste(program, script, grey_png(16, 16))
    if "dialog 803" in small_log or len(small_pictures) != 1:
        fail("the small picture was not pasted\n" + small_log[-2000:])
    part = sys.argv[4] if len(sys.argv) > 4 else ""
    if part == "sixteen-bit":
        sixteen_bit(program, reopen, small_notebook)
        return
    if part in ("square", "wide"):
        width, height = (7000, 7000) if part == "square" else (1000000, 64)
        taken_in(program, script, reopen, width, height, small_peak)
        return
    if part:
        fail("unknown part " + part)
    big = grey_png(8192, 8192)
    log, peak, pictures, saved = paste(program, script, big)
    if "dialog 803 13157" not in log or "8192 by 8192 pixels" not in log:
        fail("no message 13157 naming the large picture's size\n" + log[-2000:])
    if pictures or b"*Hi" not in saved:
        fail("the comment is not as it was before the paste")
    if peak > small_peak + SLACK_KB:
        fail("peak memory %d KB, %d KB more than pasting a small picture" % (peak, peak - small_peak))
    print("%d-byte PNG of 8192 x 8192 refused; peak %d KB (small paste: %d KB)" %
          (len(big), peak, small_peak))
    # 2828 x 2828 is the largest picture kept whole for drawing (the heaviest to take in).
    taken_in(program, script, reopen, 2828, 2828, small_peak)
    kept_over_budget(program, reopen, small_notebook, small_peak)


if __name__ == "__main__":
    main()
