#!/bin/sh
# A second launch hands its file to the running instance and exits 0 itself: the running
# instance opens it, also while the chooser of its own plain launch is up (the chooser gives way
# at once). Runs inside a private session bus and a virtual display (see CMakeLists.txt). No
# sleeping: the bus says when the first instance is registered, and its trace (asked for with
# --trace, on standard error) says when it showed the chooser and when it opened the file.
set -eu
program=$1
work=$(mktemp -d)
first=
cleanup() {
  [ -n "$first" ] && kill -TERM "$first" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1
for f in a b; do
  printf '~v300 200\n~w60 40 500 600 0 220 0 133 ~e\n' >"$work/$f.vnb"
done

# handover CASE FIRST_ARGS… : starts the first instance, waits for the trace line that says it
# is ready (its notebook opened, or its launch chooser shown), hands b.vnb over and waits for
# the first instance to open it.
handover() {
  what=$1 ready=$2
  shift 2
  rm -f "$work/out" "$work/ready"
  mkfifo "$work/out" "$work/ready"
  "$program" --trace "$@" 2>"$work/out" &
  first=$!
  # Reads the first instance's trace: the ready line (told through the second pipe), then the
  # line of the opened file.
  # (A shell loop, not awk: mawk reads a pipe in blocks and would see the lines only at its end.)
  (
    seen=0
    while IFS= read -r line; do
      case "$line" in *"$ready"*) [ $seen = 1 ] || { seen=1; echo ready >"$work/ready"; } ;; esac
      case "$line" in *"oOpenFile $work/b.vnb"*) [ $seen = 1 ] && exit 0 ;; esac
    done
    exit 1
  ) <"$work/out" &
  watcher=$!
  timeout 60 gdbus wait --session org.quantora.Quantora
  timeout 60 cat "$work/ready" >/dev/null || { echo "$what: the first instance never got ready" >&2; exit 1; }
  "$program" "$work/b.vnb"
  status=0
  wait $watcher || status=1
  kill -TERM $first 2>/dev/null || true
  wait $first 2>/dev/null || true
  first=
  if [ $status -ne 0 ]; then
    echo "$what: the first instance did not open the handed-over file" >&2
    exit 1
  fi
  echo "$what: the first instance opened the handed-over file"
}

handover "a notebook open" "oOpenFile $work/a.vnb" "$work/a.vnb"
handover "the launch chooser up" "oOpenFile (none)"
