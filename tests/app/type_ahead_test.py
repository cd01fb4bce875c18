"""Keys typed ahead, on the program's own start-up: runs scripts/type_ahead_nested.qs headless in
a fresh folder. The text typed with every key queued at once must be saved as the same statement
and drawn exactly as the same text typed a key at a time with a draw after each key (the window
dumps are compared pixel by pixel, highlight and caret included).

usage: type_ahead_test.py PROGRAM SCRIPT"""
import re
import sys
import tempfile

from PIL import Image, ImageChops

from notebook_pictures import fail, run_script


def statement(path):
    with open(path, "rb") as f:
        saved = f.read()
    found = re.search(rb"~A\((.*?)\)~p0", saved, re.S)
    if not found:
        fail("%s holds no statement: %r" % (path, saved[:200]))
    # Long lines are continued after "~", a line feed and a blank.
    return found.group(1).replace(b"~\n ", b"")


def main():
    program, script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        run_script(program, script, folder)
        ahead, keys = statement("ahead.vnb"), statement("keys.vnb")
        if ahead != keys:
            fail("typed ahead, the statement saved is %r; typed a key at a time, %r" % (ahead[:80], keys[:80]))
        if ahead.count(b"-(") < 30:
            fail("the statement saved is not the nested text: %r" % ahead[:80])
        first = Image.open("ahead.png").convert("RGB")
        second = Image.open("keys.png").convert("RGB")
        if first.size != second.size:
            fail("the windows differ in size: %s and %s" % (first.size, second.size))
        if first.getextrema() == ((255, 255), (255, 255), (255, 255)):
            fail("the window typed into is blank")
        box = ImageChops.difference(first, second).getbbox()
        if box is not None:
            fail("typed ahead, the window differs from the one typed a key at a time within %s" % (box,))
    print("type ahead: the same statement, drawn the same")


main()
