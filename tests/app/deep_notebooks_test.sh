#!/usr/bin/env bash
# Notebooks nested far deeper than any statement may go, made here rather than stored: levels of
# parentheses, negations, powers, fractions, function calls or cases (KIND). Each opens with
# one 13176 message and its deep statement drawn as a placeholder, takes a manipulation on
# another statement, saves and closes with no sanitizer report; the saved notebook holds the
# deep statement exactly as it was read, and everything before it unchanged.
#   deep_notebooks_test.sh KIND SCRIPT PROGRAM...   (each PROGRAM is a build of the program)
# QUANTORA_DEEP_LEVELS sets the depths (default "200000 400000").
set -u
kind=$1 script=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config

deep() {  # deep KIND N: the deep statement's records
  local n=$2
  case $1 in
    parens) /usr/bin/python3 -c "import sys; n=$n; sys.stdout.write('~A(' + '('*n + 'x' + ')'*n + ')~p0\n0 ')" ;;
    negations) /usr/bin/python3 -c "import sys; n=$n; sys.stdout.write('~A(' + '-('*n + 'x' + ')'*n + ')~p0\n0 ')" ;;
    powers) /usr/bin/python3 -c "import sys; n=$n; sys.stdout.write('~A(' + 'x^('*n + 'x' + ')'*n + ')~p0\n0 ')" ;;
    fractions) /usr/bin/python3 -c "import sys; n=$n; sys.stdout.write('~A(' + '1/('*n + 'x' + ')'*n + ')~p0\n0 ')" ;;
    calls) /usr/bin/python3 -c "import sys; n=$n; sys.stdout.write('~A(' + 'sin('*n + 'x' + ')'*n + ')~p0\n0 ')" ;;
    cases) /usr/bin/python3 -c "import sys; n=$n; sys.stdout.write('~T'*n + '~A(x=1)~p0\n0 ' + '~t~p0\n0 '*n)" ;;
    *) echo "unknown kind $1" >&2; exit 2 ;;
  esac
}

# The head the program writes for a new notebook in the headless window, then a declaration.
head='~v300 200
~w177 40 383 600 0 0 0 0 ~f? 14 12 10
? 3 1 1 1 ? ? ? "Times" ? ? ? 1 ? 1 1
"Times" 12 ? ? 15 0 c n 100 0 0 0 k 468
m""
? 1 26177 26178 26115 26178 1 1 1 1 0 0
8405120 0 -1 0 0 -1 -1 -1 -1 -1 1
1 0 0 2 1 0 0 0 0 0 0 0 ? ? ? ? ? ? ? 
~V?v0 (y)~p0
0 '
# The window record also holds the laid-out size of the notebook, which is not read back.
unwindow() { sed -E '2s/^~w[-0-9 ]*/~w/'; }

status=0
for program in "$@"; do
  for n in ${QUANTORA_DEEP_LEVELS:-200000 400000}; do
    what="$kind, $n levels, $(basename "$(dirname "$(dirname "$program")")")"
    rm -rf "$work/run" && mkdir -p "$work/run"
    { printf '%s' "$head"; deep "$kind" "$n"; } >"$work/read.vnb"
    { cat "$work/read.vnb"; printf '~A(?)~p0\n0 ~e\n'; } >"$work/run/deep.vnb"
    (cd "$work/run" && "$program" --headless --script "$script" deep.vnb >"$work/log" 2>&1)
    rc=$?
    fail() { echo "FAIL ($what): $1"; tail -25 "$work/log"; status=1; }
    if [ $rc -ne 0 ]; then fail "the run ended with $rc"; continue; fi
    shown=$(grep -c "^dialog 803 13176 " "$work/log")
    [ "$shown" -eq 1 ] || { fail "13176 shown $shown times"; continue; }
    [ -s "$work/run/deep.png" ] || { fail "no window drawn"; continue; }
    grep -aq '~A(y=2)' "$work/run/deep.vnb" || { fail "the simplified statement is not saved"; continue; }
    length=$(unwindow <"$work/read.vnb" | wc -c)
    if ! cmp -s <(unwindow <"$work/read.vnb") <(unwindow <"$work/run/deep.vnb" | head -c "$length"); then
      fail "the saved notebook does not begin with the text read"
      continue
    fi
    echo "ok: $what"
  done
done
exit $status
