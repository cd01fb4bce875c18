#!/usr/bin/env bash
# Two copies of the program on one notebook. The second is told the first has it open, and
# saves its change. The first's Save then asks instead of writing over that change: Cancel
# leaves the other's file as it is, Save As keeps both, and Replace (asked again once another
# writer changed the new file) writes over it. Neither copy leaves a claim behind.
#   save_conflict_test.sh QUANTORA SCRIPTS_FOLDER FIXTURE
set -u
quantora=$1 scripts=$2 fixture=$3
work=$(mktemp -d)
first=
cleanup() { [ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*"; for log in "$work"/*.log; do echo "== $log"; tail -40 "$log"; done; exit 1; }
# Waits (at most a minute) for a file the first copy writes when it has done its part.
await() { for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done; fail "no $1"; }
cd "$work"
cp "$fixture" notes.vnb
"$quantora" --headless --script "$scripts/save_conflict_first.qs" notes.vnb >first.log 2>&1 &
first=$!
await ready.png
# A recovery copy of the notebook as the first copy's lies on the disk in the moment after its
# writing, before its claim: the notebook is open in a running copy, so the copy is that one's.
# The second copy must not offer it as abandoned, every run.
mkdir -p state/Quantora/Recovery
cp "$fixture" state/Quantora/Recovery/notes-unclaimed.vnb
printf '%s\0' "$work/notes.vnb" >state/Quantora/Recovery/notes-unclaimed.origin
"$quantora" --headless --script "$scripts/save_conflict_second.qs" notes.vnb >second.log 2>&1 ||
  fail "the second copy failed"
! grep -q "^dialog 806 " second.log || fail "the second copy offered the first copy's recovery copy"
[ -e state/Quantora/Recovery/notes-unclaimed.vnb ] || fail "the second copy took the first copy's recovery copy"
grep -q "y+2" notes.vnb || fail "the second copy's change was not saved"
touch go
await saved-as.png
grep -q "y+2" notes.vnb && ! grep -q "x+1" notes.vnb || fail "the first copy wrote over the other's change"
grep -q "x+1" notes-a.vnb || fail "Save As did not write the first copy's notebook"
# Another writer replaces the new file; Replace then writes the first copy's notebook over it.
cp "$fixture" notes-a.vnb
touch go2
wait "$first" || fail "the first copy failed"
first=
grep -q "x+1+z" notes-a.vnb || fail "Replace did not write the notebook"
grep -q "y+2" notes.vnb || fail "the other's file changed"
[ -z "$(ls -A state/Quantora/Open 2>/dev/null)" ] || fail "a claim remains"
echo "save conflicts: asked, kept, saved elsewhere and replaced"
