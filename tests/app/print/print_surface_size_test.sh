#!/usr/bin/env bash
# A 3-D surface prints compactly: the PDF of a notebook holding a framed, shaded surface of the
# default resolution is at most 15 KB larger than the PDF of the same notebook without it (each
# pane's outline is written once, filled and stroked together).
#   print_surface_size_test.sh QUANTORA FIXTURE
set -u
quantora=$1 fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
cp "$fixture" surface.vnb
/usr/bin/python3 - <<'PY' || fail "the notebook without the surface could not be made"
text = open('surface.vnb', encoding='latin-1').read()
start = text.index('0 ~Z1')
end = text.index('~t~p0\n', start) + len('~t~p0\n')
open('none.vnb', 'w', encoding='latin-1').write(text[:start] + text[end:])
PY
for name in surface none; do
  printf 'expect-window "%s.vnb"\nwait 30\nchoose-file %s/%s.pdf\nmenu 129 13\nexpect-no-dialog\n' \
    "$name" "$work" "$name" >"$name.qs"
  "$quantora" --headless --script "$name.qs" "$name.vnb" >"$name.log" 2>&1 || { tail -20 "$name.log"; fail "printing $name.vnb failed"; }
  [ -s "$name.pdf" ] || fail "$name.vnb printed nothing"
done
# The surface is there: its page holds far more ink than the page without it.
ink() { pdftoppm -r 20 -gray -singlefile -png "$1" "${1%.pdf}" &&
        /usr/bin/python3 -c "from PIL import Image; im = Image.open('${1%.pdf}.png').convert('L'); print(sum(1 for p in im.getdata() if p < 200))"; }
with=$(ink surface.pdf) without=$(ink none.pdf)
[ "$with" -gt $((without + 200)) ] || fail "the surface did not print ($with dark pixels beside $without)"
bytes=$(( $(stat -c %s surface.pdf) - $(stat -c %s none.pdf) ))
[ "$bytes" -le 15360 ] || fail "the surface takes $bytes bytes of the PDF"
echo "the surface takes $bytes bytes of the PDF"
