#!/usr/bin/env bash
# The whole program killed (SIGKILL) or stopped (SIGTERM) after typing into a saved notebook with
# autosave off; the next start offers the recovery copy, and accepting and saving it writes
# the typed statement into the notebook, which stayed as it was until then.
#   recovery_test.sh QUANTORA SCRIPTS_FOLDER FIXTURE
set -u
quantora=$1 scripts=$2 fixture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*"; exit 1; }

for ending in kill term; do
  rm -rf "$work/state" "$work/notes.vnb"
  cp "$fixture" "$work/notes.vnb"
  cd "$work"
  "$quantora" --headless --script "$scripts/type_then_$ending.qs" "$work/notes.vnb" >"$work/first.log" 2>&1
  status=$?
  case $ending in
    kill) [ $status -eq 137 ] || fail "$ending: the first run ended with $status, not by SIGKILL" ;;
    term) [ $status -eq 0 ] || { cat "$work/first.log"; fail "$ending: the first run ended with $status"; } ;;
  esac
  cmp -s "$fixture" "$work/notes.vnb" || fail "$ending: the notebook changed before Save"
  ls "$work/state/Quantora/Recovery/"notes-*.vnb >/dev/null 2>&1 || fail "$ending: no recovery copy"
  "$quantora" --headless --script "$scripts/recover.qs" >"$work/second.log" 2>&1 ||
    { cat "$work/second.log"; fail "$ending: the recovery run failed"; }
  grep -q "x+1" "$work/notes.vnb" || fail "$ending: the saved notebook lacks the typed statement"
  [ -z "$(ls -A "$work/state/Quantora/Recovery")" ] || fail "$ending: the recovery copy remains after Save"
  [ -s "$work/recovered.png" ] || fail "$ending: no picture of the recovered window"
  echo "$ending: recovered"
done

# A notebook whose name holds a line feed, beside an unrelated file named by the part before
# it: the recovery copy names its notebook whole, and saving it writes that notebook only.
rm -rf "$work/state"
name="$work/notes"$'\n'"x.vnb"
cp "$fixture" "$name"
echo "unrelated" >"$work/notes"
cd "$work"
"$quantora" --headless --script "$scripts/type_then_kill_linefeed.qs" "$name" >"$work/first.log" 2>&1
[ $? -eq 137 ] || { cat "$work/first.log"; fail "line feed: the first run did not end by SIGKILL"; }
"$quantora" --headless --script "$scripts/recover_linefeed.qs" >"$work/second.log" 2>&1 ||
  { cat "$work/second.log"; fail "line feed: the recovery run failed"; }
grep -q "x+1" "$name" || fail "line feed: the notebook lacks the typed statement"
[ "$(cat "$work/notes")" = "unrelated" ] || fail "line feed: the file beside it was written over"
[ -z "$(ls -A "$work/state/Quantora/Recovery")" ] || fail "line feed: the recovery copy remains"
echo "line feed in the name: recovered to its own file"
