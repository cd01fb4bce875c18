#!/usr/bin/env bash
# A mixed notebook printed from the File menu on the program's own start-up: comments,
# statements, a table, 2-D graphs with their declarations shown (one of a family of curves),
# an animated graph and a 3-D surface, several times over so that rows of every kind meet the
# ends of pages. No page of the PDF is without ink but the last (a page that a moved row left
# empty would be).
#   print_mixed_test.sh QUANTORA FIXTURES_FOLDER
set -u
quantora=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
/usr/bin/python3 - "$fixtures" <<'PY' || fail "the notebook could not be made"
import re, sys
fixtures = sys.argv[1]
def read(name):
    return open('%s/%s.vnb' % (fixtures, name), encoding='latin-1').read()
def graph(name, flags):
    # The graph record of a fixture, its flags field set (1: details shown, 2: animated), without
    # the plot caches, which the program computes again.
    text = read(name)
    start = text.index('~G1') if '~G1' in text else text.index('~Z1')
    end = text.index('~t~p0\n', start) + len('~t~p0\n')
    g = re.sub(r'0 ~g[a-z].*?(?=~[A-Zt])', '0 ', text[start:end], flags=re.S)
    lines = g.split('\n')
    if g.startswith('~G1'):
        lines[1] = str(flags) + lines[1][lines[1].index(' '):]
    return '\n'.join(lines)
head = ''.join(read('sine_graph_details').splitlines(True)[:8])
rows = ['~V?v0 (%s)~p0\n' % n for n in ('y', 't', 'a', 'x', 'u', 'w')]
rows += ['~V?f256 (sin)~p0\n', "~V?c1 ('p)~p0\n", '~V?f0 (g)~p0\n']
comment = read('web_page')
comment = comment[comment.index('~Q\n'):comment.index('~p0\n', comment.index('~Q\n')) + 4]
for section in range(4):
    rows.append(comment)
    rows += ['~A(x=%d)~p0\n' % k for k in range(3)]
    rows.append(graph('sine_graph_details', 3))
    rows.append(graph('animated_sine', 2 | (1 if section % 2 else 0)))
    rows.append(graph('sine_family', 3))
    rows.append('~A(x^2)~p0\n1 ~NR1 3 0 1 5 ? ? ? ?\n0\n1\n4\n9\n16\ng~p0\n')
    rows.append(graph('surface_main', 0))
open('mixed.vnb', 'w', encoding='latin-1').write(head + '0 '.join(rows) + '0 ~e\n')
PY
cat >print.qs <<QS
expect-window "mixed.vnb"
wait 30
choose-file $work/mixed.pdf
menu 129 13
expect-no-dialog
QS
"$quantora" --headless --script print.qs mixed.vnb >run.log 2>&1 || { tail -20 run.log; fail "the run failed"; }
[ -s mixed.pdf ] || fail "nothing was printed"
pages=$(pdfinfo mixed.pdf | sed -n 's/^Pages: *//p')
[ "${pages:-0}" -ge 4 ] || fail "the notebook printed on $pages pages; it should fill several"
pdftoppm -r 30 -gray -png mixed.pdf page || fail "poppler could not render the PDF"
/usr/bin/python3 - "$pages" <<'PY' || fail "a page without ink"
import glob, sys
from PIL import Image
pages = sorted(glob.glob('page-*.png'))
if len(pages) != int(sys.argv[1]):
    sys.exit('%d pages rendered of %s' % (len(pages), sys.argv[1]))
blank = [i + 1 for i, p in enumerate(pages[:-1]) if Image.open(p).convert('L').getextrema()[0] > 128]
if blank:
    sys.exit('pages %s have no ink' % blank)
PY
echo "$pages pages, each with ink but perhaps the last"
