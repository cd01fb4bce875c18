#!/usr/bin/env bash
# Save as Web Page end to end on the program's own start-up: the notebook saved as .vnp opens
# again with its statements; the page is well-formed HTML, declares its charset, holds the
# comments (through the text templates; a two-byte word's characters as character references)
# and the statements as escaped text, and embeds the notebook file that was written; the type
# file is its one line. A second save over files with other contents asks first, and
# Cancel leaves them as they were.
#   save_web_page_test.sh QUANTORA SCRIPTS_FOLDER FIXTURE
set -u
quantora=$1 scripts=$2 fixture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
cp "$fixture" "$work/web_page.vnb"
cd "$work" || exit 1
fail() { echo "FAIL: $*"; [ -f mynotes.html ] && cat mynotes.html; exit 1; }
"$quantora" --headless --script "$scripts/save_web_page.qs" web_page.vnb >run.log 2>&1 ||
  { tail -20 run.log; fail "the run failed"; }
[ -f mynotes.vnp ] || fail "the notebook was not saved as mynotes.vnp"
[ -f mynotes.html ] || fail "the page was not written"
lint=$(xmllint --html --noout mynotes.html 2>&1)
[ -z "$lint" ] || { echo "$lint"; fail "the page is not well-formed"; }
LC_ALL=C grep -q '[^ -~]' mynotes.html && fail "the page holds bytes outside ASCII"
for want in '<TITLE>A&amp;B &lt;x&gt;</TITLE>' '<H1>A&amp;B &lt;x&gt;</H1>' 'Some text &eacute;' \
            '<p>Squares</p>' '<p>x=1</p>' '<p>a&lt;b</p>' \
            '<p>Hi &lt;script&gt;alert(1)&lt;/script&gt; &amp; bye ab&#20013;&#19968;&#25991;</p>' \
            '<meta charset="utf-8">' \
            '<param name="src" value="mynotes.vnp">' '<embed src="mynotes.vnp"' \
            '#Version=3,0,0,0"' 'pluginspage="https://'; do
  grep -qF -- "$want" mynotes.html || fail "the page lacks $want"
done
grep -qi '<script' mynotes.html && fail "text of the notebook became markup"
# Declarations and the graph have no paragraph: the comments and the two statements only.
[ "$(grep -c '^<p>' mynotes.html)" -eq 4 ] || fail "the page should hold four statement paragraphs"
# Every file the page refers to exists beside it.
for ref in $(grep -o 'src="[^"]*"' mynotes.html | sed 's/src="//;s/"$//' | sort -u); do
  [ -f "$ref" ] || fail "the page refers to $ref, which was not written"
done
[ "$(cat htaccess)" = "AddType plugin/x-pendrake vnp" ] || fail "htaccess: $(cat htaccess)"
[ "$(wc -l <htaccess)" -eq 1 ] || fail "htaccess is not one line"
"$quantora" --headless --script "$scripts/reopen_page_notebook.qs" mynotes.vnp >run2.log 2>&1 ||
  { tail -20 run2.log; fail "the saved notebook did not open again"; }
for want in '~A(x=1)' '~A(a<b)' '~G1' 'Squares'; do
  grep -qF -- "$want" reopened.vnb || fail "the reopened notebook lacks $want"
done
# Other contents in the page: the second save asks, and Cancel writes nothing.
echo "<p>kept</p>" >mynotes.html
cp mynotes.vnp before.vnp
"$quantora" --headless --script "$scripts/save_web_page_cancel.qs" web_page.vnb >run3.log 2>&1 ||
  { tail -20 run3.log; fail "the cancelled run failed"; }
[ "$(cat mynotes.html)" = "<p>kept</p>" ] || fail "the page was replaced without asking"
cmp -s mynotes.vnp before.vnp || fail "the notebook file was replaced after Cancel"
# A new notebook: its leading comment through the templates, its statement as typed.
mkdir new
"$quantora" --headless --script "$scripts/save_new_web_page.qs" >run4.log 2>&1 ||
  { tail -20 run4.log; fail "the new notebook's run failed"; }
grep -qF '<p>Declarations</p>' new/mynotes.html || fail "the new notebook's page lacks its comment"
grep -qF '<p>x=1</p>' new/mynotes.html || fail "the new notebook's page lacks its statement"
# A name that filters to nothing is refused, and nothing is written.
mkdir refused
"$quantora" --headless --script "$scripts/save_web_page_refused.qs" >run5.log 2>&1 ||
  { tail -20 run5.log; fail "the refused run failed"; }
[ -z "$(ls -A refused)" ] || fail "a refused name wrote $(ls -A refused)"
echo "page, notebook and type file written; the notebook reopens; replacing asks first"
