#!/bin/sh
# Runs two guided examples headless and checks what they calculated against plain arithmetic:
# Isolating a Variable gives both roots of x^2 - 5x + 3 = 0, User Functions gives
# Wexo(3) = 3 + sin 3 once Wexo is defined for every x.
set -e
program=$1
source=$2
dir=$3
mkdir -p "$dir"
run() {
  sed "s|@SAVED@|$dir/$1.vnb|" "$source/$1.qs.in" > "$dir/$1.qs"
  rm -f "$dir/$1.vnb"
  "$program" --headless --script "$dir/$1.qs" > "$dir/$1.out" 2>&1
}
run help_example_isolate
# The file writes each root as x=EXPRESSION, the square root as sqrt(...), which awk evaluates.
roots=$(sed -n 's/.*~A(x=\([-+*/()0-9sqrt]*\))~p0.*/\1/p' "$dir/help_example_isolate.vnb")
test "$(echo "$roots" | grep -c .)" = 2 || { echo "expected two roots, got: $roots"; exit 1; }
for r in $roots; do
  awk "BEGIN { x = $r; v = x^2 - 5*x + 3; if (v < 0) v = -v; if (v > 1e-12) { print \"root $r gives \" v; exit 1 } }"
done
test "$(echo "$roots" | sort -u | grep -c .)" = 2 || { echo "the roots are the same: $roots"; exit 1; }
run help_example_wildcard
value=$(sed -n 's/.*~A(Wexo(3)=\([-0-9.eE+]*\)).*/\1/p' "$dir/help_example_wildcard.vnb")
test -n "$value" || { echo "no value of Wexo(3)"; exit 1; }
awk -v v="$value" 'BEGIN { e = 3 + sin(3); d = (v - e) / e; if (d < 0) d = -d;
  if (d > 1e-12) { print "Wexo(3) = " v ", expected " e; exit 1 } }'
