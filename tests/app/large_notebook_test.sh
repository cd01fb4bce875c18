#!/usr/bin/env bash
# Opening a notebook of 50,000 statements, editing one, saving and closing it: every statement
# is in the saved file, the edit too, and no temporary file remains.
#   large_notebook_test.sh QUANTORA SCRIPTS_FOLDER
set -u
quantora=$1 scripts=$2
# The count: 50,000 by default; QUANTORA_LARGE_STATEMENTS sizes a quicker run.
count=${QUANTORA_LARGE_STATEMENTS:-50000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
mkdir -p "$work/notes"
{
  printf '~v300 200\n~w60 40 500 600 0 220 0 133 ~V?v0 (x)~p0\n0 '
  for ((i = 1; i <= count; i++)); do printf '~A(x=%d)~p0\n0 ' "$i"; done
  printf '~A(?)~p0\n0 ~e\n'
} >"$work/notes/large.vnb"
"$quantora" --headless --script "$scripts/edit_large.qs" "$work/notes/large.vnb" >"$work/run.log" 2>&1 ||
  { tail -20 "$work/run.log"; echo "FAIL: the run failed"; exit 1; }
statements=$(grep -o '~A(x=[0-9]*)' "$work/notes/large.vnb" | wc -l)
[ "$statements" -eq "$count" ] || { echo "FAIL: $statements of $count statements saved"; exit 1; }
grep -q "~A(x=$count)" "$work/notes/large.vnb" || { echo "FAIL: the last statement is lost"; exit 1; }
grep -q '(x+1)' "$work/notes/large.vnb" || { echo "FAIL: the edit is lost"; exit 1; }
[ "$(ls -A "$work/notes")" = "large.vnb" ] || { ls -A "$work/notes"; echo "FAIL: a temporary file remains"; exit 1; }
[ ! -d "$work/state/Quantora/Recovery" ] || [ -z "$(ls -A "$work/state/Quantora/Recovery")" ] ||
  { echo "FAIL: a recovery copy remains after Save"; exit 1; }
echo "$count statements: opened, edited, saved and closed"
