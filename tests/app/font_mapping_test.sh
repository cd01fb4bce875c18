#!/usr/bin/env bash
# A comment set in the Symbol font is saved, read back and saved again byte for byte, and draws
# the same picture both times; a notebook whose file says its header is Latin-1 is read into the
# program's own characters and saved with the Mac Roman letter.
#   font_mapping_test.sh QUANTORA SCRIPTS_FOLDER FIXTURES_FOLDER
set -u
quantora=$1 scripts=$2 fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*"; exit 1; }

cp "$fixtures/symbol_comment.vnb" "$fixtures/latin1_header.vnb" "$work/"
cd "$work"
"$quantora" --headless --script "$scripts/font_mapping.qs" >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the run failed"; }
cmp "$fixtures/symbol_comment.vnb" resaved.vnb || fail "the Symbol comment did not save back byte for byte"
[ -s first.png ] || fail "no picture of the first window"
cmp first.png second.png || fail "the read-back comment draws differently"
# The Latin-1 e acute (written escaped, o j) is the Mac Roman byte 0x8E once read.
LC_ALL=C grep -qF "$(printf 'm"Caf\x8e ?p"')" latin1_resaved.vnb || { sed -n 5p latin1_resaved.vnb; fail "the Latin-1 header was not translated"; }
echo "font mapping: ok"
