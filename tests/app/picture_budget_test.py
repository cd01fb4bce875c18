"""Pictures over the pixel budget: a PNG of 8192 x 8192 pixels (65 KB compressed, 256 MB
decoded) pasted from another program is refused with message 13157, the comment keeps its
text only, and the run's peak memory stays within a few megabytes of a run that pastes a
16 x 16 picture, which is taken in.

usage: picture_budget_test.py PROGRAM SCRIPT"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from notebook_pictures import png_records

# What a refused picture may cost beyond a small one: the compressed bytes and their copies.
SLACK_KB = 32 * 1024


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


def paste(program, script, png):
    """Runs the script with png as the clipboard's picture: (log, peak resident KB, records)."""
    with tempfile.TemporaryDirectory() as folder:
        open(os.path.join(folder, "paste.png"), "wb").write(png)
        env = dict(os.environ)
        for name in ("XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            env[name] = os.path.join(folder, name.lower())
        run = subprocess.Popen([program, "--headless", "--script", script], cwd=folder, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        log = run.stdout.read().decode("latin-1")
        _, status, usage = os.wait4(run.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            fail("exit %d\n%s" % (os.waitstatus_to_exitcode(status), log[-3000:]))
        saved = os.path.join(folder, "pasted.vnb")
        if not os.path.exists(saved):
            fail("pasted.vnb was not saved\n" + log[-3000:])
        return log, usage.ru_maxrss, png_records(saved), open(saved, "rb").read()


def main():
    program, script = sys.argv[1], sys.argv[2]
    small_log, small_peak, small_pictures, _ = paste(program, script, grey_png(16, 16))
    if "dialog 803" in small_log or len(small_pictures) != 1:
        fail("the small picture was not pasted\n" + small_log[-2000:])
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


if __name__ == "__main__":
    main()
