#!/usr/bin/python3
# Compares the ink of a page that an interpreter rendered with the program's own raster of it:
# the page's region at (x, y) of the raster's size against the raster, each one's ink (grey
# below 128) looked for within two pixels in the other. Prints the share of ink that has no
# counterpart, and whether the paper outside the region is blank.
#   ink_compare.py PAGE RASTER X Y [shift|drop]
# shift moves the raster 4 pixels right first; drop blanks the rows of its first statement
# below the header band: both must make the comparison fail.
import sys
from PIL import Image, ImageFilter, ImageChops

page = Image.open(sys.argv[1]).convert('L')
own = Image.open(sys.argv[2]).convert('L')
x, y = int(sys.argv[3]), int(sys.argv[4])
mode = sys.argv[5] if len(sys.argv) > 5 else ''
w, h = own.size
if mode == 'shift':
    moved = Image.new('L', own.size, 255)
    moved.paste(own.crop((0, 0, w - 4, h)), (4, 0))
    own = moved
elif mode == 'drop':
    rows = [r for r in range(70, h) if own.crop((0, r, w, r + 1)).getextrema()[0] < 128]
    first = rows[0]
    last = first
    for r in rows[1:]:
        if r > last + 8:
            break
        last = r
    own = own.copy()
    own.paste(255, (0, first, w, last + 1))
region = page.crop((x, y, x + w, y + h))
ink_a = region.point(lambda v: 255 if v < 128 else 0)
ink_b = own.point(lambda v: 255 if v < 128 else 0)
near_a = ink_a.filter(ImageFilter.MaxFilter(5))
near_b = ink_b.filter(ImageFilter.MaxFilter(5))
lonely = ImageChops.multiply(ink_a, ImageChops.invert(near_b)).histogram()[255] + \
    ImageChops.multiply(ink_b, ImageChops.invert(near_a)).histogram()[255]
total = ink_a.histogram()[255] + ink_b.histogram()[255]
paper = page.copy()
paper.paste(255, (x, y, x + w, y + h))
print('%.4f %s' % (lonely / max(total, 1), paper.getextrema()[0] >= 250))
