#!/bin/sh
# A second launch hands its file to the running instance and exits 0 itself. Runs inside a
# private session bus and a virtual display (see CMakeLists.txt). No sleeping: the bus says when
# the first instance is registered, and its output says when it opened the file.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NO_AT_BRIDGE=1
# Two small notebooks; a plain launch would show the Open dialog and wait for the user.
for f in a b; do
  printf '~v300 200\n~w60 40 500 600 0 220 0 133 ~e\n' >"$work/$f.vnb"
done
mkfifo "$work/out"
"$program" "$work/a.vnb" 2>"$work/out" &
first=$!
# Reads the first instance's output until the open line arrives.
timeout 60 grep -m1 -q "oOpenFile $work/b.vnb" <"$work/out" &
watcher=$!
timeout 60 gdbus wait --session org.quantora.Quantora
"$program" "$work/b.vnb"
echo "second instance exited 0"
status=0
wait $watcher || status=1
kill -TERM $first 2>/dev/null || true
wait $first 2>/dev/null || true
if [ $status -ne 0 ]; then
  echo "the first instance did not open the file" >&2
  exit 1
fi
echo "the first instance opened the file"
