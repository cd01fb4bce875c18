#!/usr/bin/env bash
# Runs the program many times on one saving script, several at once, each run in a folder of
# its own (working folder, home, state, data, config and cache). Every run must pass the
# script's own checks (run_saving_script.cmake) and save the same bytes as the first run: a run
# that fails or saves something else now and then is a fault, whatever the load.
#   repeat_saving_script.sh PROGRAM SCRIPT CHECKS RUNNER WORK
# QUANTORA_REPEAT runs (default 16, two rounds, so that ./test stays short; 100 for the long
# check, a few minutes), QUANTORA_REPEAT_PARALLEL at a time (default 8).
set -u
program=$1 script=$2 checks=$3 runner=$4 work=$5
count=${QUANTORA_REPEAT:-16}
parallel=${QUANTORA_REPEAT_PARALLEL:-8}
rm -rf "$work"
mkdir -p "$work"

run_one() {
  local dir="$work/run-$1"
  mkdir -p "$dir/saved" "$dir/home"
  if (cd "$dir/saved" &&
      HOME="$dir/home" XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data" \
      XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
      cmake -DPROGRAM="$program" -DSCRIPT="$script" "-DCHECKS=$checks" -P "$runner") \
      >"$dir/log" 2>&1; then
    echo ok >"$dir/status"
  else
    echo failed >"$dir/status"
  fi
}
export -f run_one
export program script checks runner work

start=$(date +%s)
seq 1 "$count" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
echo "$count runs, $parallel at a time, in $(($(date +%s) - start)) s"

failed=0
first_failed=
for i in $(seq 1 "$count"); do
  if [ "$(cat "$work/run-$i/status" 2>/dev/null)" != ok ]; then
    failed=$((failed + 1))
    [ -n "$first_failed" ] || first_failed=$i
  fi
done
if [ "$failed" -gt 0 ]; then
  echo "FAIL: $failed of $count runs failed; the first, run $first_failed:"
  tail -60 "$work/run-$first_failed/log"
  exit 1
fi

# What the first run saved, every other run saved byte for byte.
saved=$(cd "$work/run-1/saved" && ls)
[ -n "$saved" ] || { echo "FAIL: the first run saved nothing"; exit 1; }
differ=0
for i in $(seq 2 "$count"); do
  [ "$(cd "$work/run-$i/saved" && ls)" = "$saved" ] || {
    echo "FAIL: run $i saved other files: $(cd "$work/run-$i/saved" && ls | tr '\n' ' ')"
    differ=1
    continue
  }
  for f in $saved; do
    cmp -s "$work/run-1/saved/$f" "$work/run-$i/saved/$f" || {
      echo "FAIL: run $i saved another $f than run 1:"
      diff <(od -c "$work/run-1/saved/$f") <(od -c "$work/run-$i/saved/$f") | head -20
      differ=1
    }
  done
done
[ "$differ" = 0 ] || exit 1
echo "every run passed and saved the same $(echo $saved | wc -w) files"
rm -rf "$work"
