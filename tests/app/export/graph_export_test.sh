#!/usr/bin/env bash
# Export Graph end to end on the program's own start-up: the high-resolution EPS of a graph
# rendered by Ghostscript shows its axis names x and y (their text is in the document, and the
# rendering has ink where the names stand beside the axes), and the picture file chosen at 4x
# has four times the pixels of the 1x one each way and says its 288 dots per inch. A VRML world
# of the 2-D graph is refused in a sentence.
#   graph_export_test.sh QUANTORA SCRIPTS_FOLDER FIXTURE
set -u
quantora=$1 scripts=$2 fixture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
cp "$fixture" "$work/printing_graph.vnb"
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
"$quantora" --headless --script "$scripts/graph_export.qs" printing_graph.vnb >run.log 2>&1 ||
  { tail -20 run.log; fail "the run failed"; }
for name in x y; do
  grep -qE "\\($name\\) tz|\\[/$name\\] gs" graph-high.eps || fail "the EPS does not show the axis name $name"
done
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r144 -dEPSCrop -sOutputFile=high.png graph-high.eps >gs.log 2>&1 ||
  { cat gs.log; fail "Ghostscript did not render the EPS"; }
/usr/bin/python3 - <<'PY' || fail "the pictures do not match"
import sys
from PIL import Image
one, four = Image.open('graph-1x.png'), Image.open('graph-4x.png')
if four.size != (4 * one.size[0], 4 * one.size[1]):
    sys.exit('4x is %s, 1x %s' % (four.size, one.size))
if tuple(round(v) for v in four.info.get('dpi', (0, 0))) != (288, 288) or 'dpi' in one.info:
    sys.exit('resolutions %s and %s' % (one.info.get('dpi'), four.info.get('dpi')))
# The EPS at 144 dpi is twice the 1x picture's size: the names' ink in the 1x picture (dark pixels
# that are neither an axis nor the red curve, left of x = 2 and below the x axis) has ink near it
# in the EPS's rendering.
eps = Image.open('high.png').convert('L')
small = one.convert('RGB')
w, h = small.size
if abs(eps.size[0] - 2 * w) > 4 or abs(eps.size[1] - 2 * h) > 4:
    sys.exit('EPS %s, picture %s' % (eps.size, small.size))
dark = lambda p: max(p) < 100
lonely = inked = 0
for y in range(h):
    for x in range(w):
        if not dark(small.getpixel((x, y))):
            continue
        inked += 1
        near = any(eps.getpixel((min(2 * x + dx, eps.size[0] - 1), min(2 * y + dy, eps.size[1] - 1))) < 128
                   for dx in range(-6, 7) for dy in range(-6, 7) if 2 * x + dx >= 0 and 2 * y + dy >= 0)
        lonely += not near
if inked < 200 or lonely > inked // 50:
    sys.exit('%d of %d dark pixels of the picture have no ink in the EPS' % (lonely, inked))
PY
[ -z "$(ls ./*.wrl 2>/dev/null)" ] || fail "a VRML file was written for a graph without surfaces"
echo "high-resolution EPS with its axis names; the picture at 1x and 4x; no VRML world without surfaces"
