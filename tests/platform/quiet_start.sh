#!/bin/sh
# A plain start and quit on GTK writes nothing on the terminal: the trace goes to the trace log
# in the state folder, in UTF-8. Once with a notebook, quit through the application's quit
# action (as the desktop's Quit does), and once with the chooser of a plain launch up, quit by
# SIGTERM. Runs inside a private session bus and a virtual display (see CMakeLists.txt).
set -eu
program=$1
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1 HOME=$work/home XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
# LeakSanitizer stays on. The full unwinder lets its reports name Pango's fontconfig caches,
# which tools/lsan.supp lists, through fontconfig's frames (built without frame pointers).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
mkdir -p "$HOME"
log=$XDG_STATE_HOME/Quantora/trace.log
printf '~v300 200\n~w60 40 500 600 0 220 0 133 ~e\n' >"$work/a.vnb"
fail() { echo "FAIL ($1): $2" >&2; [ -f "$log" ] && tail -20 "$log" >&2; exit 1; }

# run CASE READY_LINE HOW_TO_QUIT [FILE]
run() {
  what=$1 ready=$2 quit=$3
  shift 3
  rm -f "$log"
  "$program" "$@" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  timeout 60 gdbus wait --session org.quantora.Quantora || fail "$what" "the program did not register"
  # The trace log says when the start is done: the notebook opened or the chooser shown.
  tries=0
  until grep -qF "$ready" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "$what" "the program ended before it was ready"
    tries=$((tries + 1))
    [ $tries -lt 1200 ] || fail "$what" "no \"$ready\" in the trace log"
    sleep 0.05
  done
  case $quit in
    action) gdbus call --session --dest org.quantora.Quantora --object-path /org/quantora/Quantora \
              --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null ;;
    term) kill -TERM "$pid" ;;
  esac
  status=0
  timeout 60 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.05; done" || fail "$what" "the program did not quit"
  wait "$pid" || status=$?
  pid=
  [ ! -s "$work/stderr" ] || { cat "$work/stderr" >&2; fail "$what" "the terminal got $(wc -l <"$work/stderr") lines"; }
  [ $status -eq 0 ] || fail "$what" "the program ended with $status"
  [ ! -s "$work/stdout" ] || { cat "$work/stdout" >&2; fail "$what" "the terminal got output"; }
  grep -q "oDoQuit" "$log" || fail "$what" "the trace log does not show the quit"
  iconv -f UTF-8 -t UTF-8 "$log" >/dev/null || fail "$what" "the trace log is not UTF-8"
  echo "$what: nothing on the terminal; $(wc -l <"$log") lines in the trace log"
}

run "a notebook, the quit action" "oOpenFile $work/a.vnb" action "$work/a.vnb"
run "the launch chooser, SIGTERM" "oOpenFile (none)" term
