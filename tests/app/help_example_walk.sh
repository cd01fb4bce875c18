#!/bin/sh
# Walks the guided examples of one menu headless, each from its menu item through every page to
# the saved notebook, and compares the statements of the notebook as each page opens (the
# program logs them, one line each: "example NAME page ID level L STATEMENT") with the walk
# written down in pages/EXAMPLE.txt beside the scripts.
# Usage: help_example_walk.sh PROGRAM SCRIPTS_DIR WORK_DIR GROUP (A to G).
set -e
program=$1
source=$2
dir=$3
group=$4
mkdir -p "$dir"
failed=0
walked=0
for want in "$source"/pages/*.txt; do
  name=$(basename "$want" .txt)
  head -1 "$want" | grep -q "^example $group[0-9] " || continue
  walked=$((walked + 1))
  sed "s|@SAVED@|$dir/$name.vnb|" "$source/$name.qs.in" > "$dir/$name.qs"
  rm -f "$dir/$name.vnb"
  if ! "$program" --headless --script "$dir/$name.qs" > "$dir/$name.out" 2>&1; then
    echo "$name: the run failed"
    cat "$dir/$name.out"
    failed=1
    continue
  fi
  test -f "$dir/$name.vnb" || { echo "$name saved nothing"; failed=1; }
  # Decimals compared to ten places: the last digits of a numeric result are the library's.
  digits='s/\([0-9]\.[0-9]\{9\}\)[0-9]*/\1/g'
  grep '^example ' "$dir/$name.out" | sed "$digits" > "$dir/$name.pages" || true
  sed "$digits" "$want" > "$dir/$name.want"
  if ! diff -u "$dir/$name.want" "$dir/$name.pages"; then
    echo "$name: the pages show other statements than $want"
    failed=1
  fi
done
test $walked -gt 0 || { echo "no example of menu $group was walked"; exit 1; }
exit $failed
