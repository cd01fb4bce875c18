#!/usr/bin/env bash
# Every shipped starter opens without an error on the program's own start-up, carries no empty
# statement, and after Select Statement Save As writes it again byte for byte after its window
# record (its first two lines): Select Statement added nothing.
# shipped_starters.sh PROGRAM STARTERS-FOLDER SCRATCH-FOLDER
set -euo pipefail
program=$1
starters=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
export XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state"
count=0
while IFS= read -r -d '' f; do
  count=$((count + 1))
  copy="$scratch/starter-$count.vnb"
  cp "$f" "$copy"
  out="$scratch/written-$count.vnb"
  name=$(basename "$copy")
  if grep -q '~A(?)' "$f"; then
    echo "$f: carries an empty statement"; exit 1
  fi
  printf 'expect-window "%s"\nmenu 136 6\nchoose-file %s\nmenu 129 8\nwait 5\nexpect-no-dialog\n' "$name" "$out" \
    > "$scratch/run.qs"
  if ! log=$("$program" --headless --script "$scratch/run.qs" "$copy" 2>&1); then
    echo "$f: the run failed"; echo "$log"; exit 1
  fi
  if grep -q 'dialog 803' <<<"$log"; then
    echo "$f: an error was shown"; grep 'dialog 803' <<<"$log"; exit 1
  fi
  if ! cmp -s <(tail -n +3 "$f") <(tail -n +3 "$out"); then
    echo "$f: written again it differs"; diff <(tail -n +3 "$f") <(tail -n +3 "$out") || true; exit 1
  fi
done < <(find "$starters" -name '*.vnb' -print0)
[ "$count" -gt 0 ] || { echo "no starters in $starters"; exit 1; }
echo "$count starters open and are written again unchanged"
