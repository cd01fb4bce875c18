#!/usr/bin/env bash
# Save as Web Page end to end on the program's own start-up: the notebook saved as .vnp (under
# the name typed, hyphen kept) opens again with its statements; the page is valid HTML5 (html5lib
# parses it without an error), declares its charset and stays ASCII; it shows the notebook
# without any plug-in: each row (declarations, the graph, the statements) a picture beside the
# page, in its folder, at twice the size the page gives it, with ink of its own row only (the
# border around it white, whatever the rows above and below draw: a fraction over a root), with
# the row's text as its alternative (a statement as typed, the graph as a sentence of its plots);
# each comment is text of the page (escaped, a two-byte word's characters as character
# references); it links the notebook for download and keeps the embedding tag, hidden; every
# file it names exists; the type file is its one line. A second save over files with other
# contents asks first, and Cancel leaves them as they were.
#   save_web_page_test.sh QUANTORA SCRIPTS_FOLDER FIXTURE
set -u
quantora=$1 scripts=$2 fixture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
cp "$fixture" "$work/web_page.vnb"
cd "$work" || exit 1
fail() { echo "FAIL: $*"; [ -f my-notes.html ] && cat my-notes.html; exit 1; }
"$quantora" --headless --script "$scripts/save_web_page.qs" web_page.vnb >run.log 2>&1 ||
  { tail -20 run.log; fail "the run failed"; }
[ -f my-notes.vnp ] || fail "the notebook was not saved as my-notes.vnp: $(ls)"
[ -f my-notes.html ] || fail "the page was not written"
[ -d my-notes_files ] || fail "the page's pictures have no folder"
lint=$(xmllint --html --noout my-notes.html 2>&1)
[ -z "$lint" ] || { echo "$lint"; fail "the page is not well-formed"; }
LC_ALL=C grep -q '[^ -~]' my-notes.html && fail "the page holds bytes outside ASCII"
for want in '<title>A&amp;B &lt;x&gt;</title>' '<h1>A&amp;B &lt;x&gt;</h1>' 'Some text &eacute;' \
            'alt="x=1"' 'alt="a&lt;b"' 'alt="x=1/(a+b)"' 'alt="y=sqrt(x+1)"' 'alt="&pi;"' 'alt="A graph of ' \
            '<meta charset="utf-8">' '<meta name="generator" content="Quantora 3.0.0">' \
            '<a href="my-notes.vnp" download>' '<div class="plugin" hidden>' \
            '<param name="src" value="my-notes.vnp">' '<embed src="my-notes.vnp"' 'pluginspage="https://'; do
  grep -qF -- "$want" my-notes.html || fail "the page lacks $want"
done
grep -qi '<script' my-notes.html && fail "text of the notebook became markup"
grep -qF '[U' my-notes.html && fail "the page carries a build string"
# The rows in the notebook's order: eight declarations and the graph, the comment, four
# statements as pictures, the typed comment as text.
[ "$(grep -c '^<p><img src="my-notes_files/statement-' my-notes.html)" -eq 13 ] ||
  fail "the page should show thirteen rows as pictures"
[ "$(grep -o '^<div class="comment">\|^<p><img' my-notes.html | uniq -c | tr -s ' ' | tr '\n' '/')" = \
  ' 9 <p><img/ 1 <div class="comment">/ 4 <p><img/ 1 <div class="comment">/' ] ||
  fail "the rows are out of order"
/usr/bin/python3 - <<'PY' || fail "the page is not valid HTML5 or its comments are not its text"
import sys
import html5lib
page = open('my-notes.html', encoding='ascii').read()
parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder('etree'), namespaceHTMLElements=False)
doc = parser.parse(page)
if parser.errors:
    sys.exit('html5lib: %s' % parser.errors)
comments = [''.join(d.itertext()).strip() for d in doc.iter('div') if d.get('class') == 'comment']
want = ['Squares', 'Hi <script>alert(1)</script> & bye ab\u4e2d\u4e00\u6587']
if comments != want:
    sys.exit('the comments read %r, not %r' % (comments, want))
PY
# Every file the page refers to exists beside it; each picture is a PNG of twice the size the
# page shows it at, with ink on it.
for ref in $(grep -o '\(src\|href\)="[^"]*"' my-notes.html | grep -v 'https:' | sed 's/^[a-z]*="//;s/"$//' | sort -u); do
  [ -f "$ref" ] || fail "the page refers to $ref, which was not written"
done
/usr/bin/python3 - <<'PY' || fail "a picture does not match the page"
import re, sys
from PIL import Image
page = open('my-notes.html').read()
for src, w, h in re.findall(r'<img src="([^"]*)" width="(\d+)" height="(\d+)"', page):
    im = Image.open(src).convert('L')
    if im.size != (2 * int(w), 2 * int(h)):
        sys.exit('%s is %s, not twice %sx%s' % (src, im.size, w, h))
    if im.getextrema()[0] > 128:
        sys.exit('%s shows nothing' % src)
    # The two points (four pixels) above and below a row are its border: no ink of a neighbour.
    width, height = im.size
    for y in list(range(4)) + list(range(height - 4, height)):
        dark = [x for x in range(width) if im.getpixel((x, y)) < 250]
        if dark:
            sys.exit('%s has ink in its border at row %d, x %d..%d' % (src, y, dark[0], dark[-1]))
PY
[ "$(cat htaccess)" = "AddType plugin/x-pendrake vnp" ] || fail "htaccess: $(cat htaccess)"
[ "$(wc -l <htaccess)" -eq 1 ] || fail "htaccess is not one line"
"$quantora" --headless --script "$scripts/reopen_page_notebook.qs" my-notes.vnp >run2.log 2>&1 ||
  { tail -20 run2.log; fail "the saved notebook did not open again"; }
for want in '~A(x=1)' '~A(a<b)' 'sqrt(x+1)' '~G1' 'Squares'; do
  grep -qF -- "$want" reopened.vnb || fail "the reopened notebook lacks $want"
done
# Other contents in the page: the second save asks, and Cancel writes nothing.
echo "<p>kept</p>" >my-notes.html
cp my-notes.vnp before.vnp
"$quantora" --headless --script "$scripts/save_web_page_cancel.qs" web_page.vnb >run3.log 2>&1 ||
  { tail -20 run3.log; fail "the cancelled run failed"; }
[ "$(cat my-notes.html)" = "<p>kept</p>" ] || fail "the page was replaced without asking"
cmp -s my-notes.vnp before.vnp || fail "the notebook file was replaced after Cancel"
# A new notebook: its leading comment through the templates, its statement as typed.
mkdir new
"$quantora" --headless --script "$scripts/save_new_web_page.qs" >run4.log 2>&1 ||
  { tail -20 run4.log; fail "the new notebook's run failed"; }
grep -qE '^<div class="comment">(<span[^>]*>)?Declarations(</span>)?</div>$' new/mynotes.html || fail "the new notebook's page lacks its comment"
grep -qF 'alt="x=1"' new/mynotes.html || fail "the new notebook's page lacks its statement"
# A name that is only an ending is refused, and nothing is written.
mkdir refused
"$quantora" --headless --script "$scripts/save_web_page_refused.qs" >run5.log 2>&1 ||
  { tail -20 run5.log; fail "the refused run failed"; }
[ -z "$(ls -A refused)" ] || fail "a refused name wrote $(ls -A refused)"
echo "page, pictures, notebook and type file written; the notebook reopens; replacing asks first"
