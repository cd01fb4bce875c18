"""Decodes a picture with PIL, independently of the program, and prints its frames:
one line "frame WIDTH HEIGHT DURATION MODE" per frame followed by a line of its pixels in
hexadecimal (RGB or RGBA, rows top to bottom). Exit 2 when PIL cannot read the file."""
import sys

from PIL import Image, ImageSequence

try:
    image = Image.open(sys.argv[1])
    image.load()
except Exception as error:  # any failure to read is the answer
    print("unreadable", error)
    sys.exit(2)
for frame in ImageSequence.Iterator(image):
    mode = "RGBA" if frame.mode in ("RGBA", "LA") else "RGB"
    pixels = frame.convert(mode)
    print("frame", pixels.width, pixels.height, frame.info.get("duration", 0), mode)
    print(pixels.tobytes().hex())
