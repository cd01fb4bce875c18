#!/bin/sh
# Runs the guided examples of one menu headless, each from its menu item to the saved notebook,
# and checks what they calculated against plain arithmetic (awk), never against copied values.
# Usage: help_example_values.sh PROGRAM SCRIPTS_DIR WORK_DIR GROUP (B, C, D or G).
set -e
program=$1
source=$2
dir=$3
group=$4
mkdir -p "$dir"
run() {
  sed "s|@SAVED@|$dir/$1.vnb|" "$source/$1.qs.in" > "$dir/$1.qs"
  rm -f "$dir/$1.vnb"
  "$program" --headless --script "$dir/$1.qs" > "$dir/$1.out" 2>&1 || { cat "$dir/$1.out"; exit 1; }
  test -f "$dir/$1.vnb" || { echo "$1 saved nothing"; cat "$dir/$1.out"; exit 1; }
}
# The statements of a saved notebook, long ones joined again (the writer wraps them after '~').
statements() { sed -e ':a' -e '/~$/{N;s/~\n //;ba' -e '}' "$dir/$1.vnb"; }
# The right sides of the conclusions "~A(LEFT=RIGHT)" of notebook $1 whose left side is $2.
right_sides() {
  statements "$1" | sed -n "s/.*~A($2=\\(.*\\))~p0.*/\\1/p"
}
# Fails unless the awk expression $2, with variables set by $3 (awk -v assignments), is within
# a relative (or, near 0, absolute) tolerance $5 (default 1e-12) of the expression $4.
close() {
  label=$1 got=$2 vars=$3 want=$4 tol=${5:-1e-12}
  awk $vars "BEGIN { g = $got; w = $want; d = g - w; if (d < 0) d = -d; s = w < 0 ? -w : w;
    if (s < 1) s = 1; if (d > $tol * s) { print \"$label: \" g \" (from $got), expected \" w; exit 1 } }"
}
one() {
  n=$(echo "$2" | grep -c .)
  test "$n" = 1 || { echo "$1: expected one result, got: $2"; exit 1; }
}

case $group in
B)
  # Calculating an Integral: the integral of x sin x over [1, 3] is sin 3 - 3 cos 3 - sin 1 + cos 1;
  # Calculate integrates numerically, so its last digits are the quadrature's.
  run help_example_integral
  v=$(right_sides help_example_integral '(Integral((x\*sin(x))\*d\*x):(1):(3))')
  one integral "$v"
  close integral "$v" "" "sin(3) - 3*cos(3) - sin(1) + cos(1)" 1e-10
  ;;
C)
  # Factoring a Polynomial: the product of the numeric factors is z^3 - 4z + 1 at any z.
  run help_example_factor
  f=$(right_sides help_example_factor 'z^3-4\*z+1')
  one factors "$f"
  case $f in *z*z*z*) ;; *) echo "not three factors: $f"; exit 1 ;; esac
  for z in -3.5 -1.25 0 0.75 2.5; do close "factors at $z" "$f" "-v z=$z" "z^3 - 4*z + 1"; done
  ;;
D)
  # Solving a Linear Equation: each x it concludes (4*1/3, then simplified) puts 3x + 5 back at 9.
  run help_example_linear
  xs=$(right_sides help_example_linear x)
  test -n "$xs" || { echo "no x concluded"; exit 1; }
  for x in $xs; do close "3x + 5 at x = $x" "3*($x) + 5" "" 9; done
  # Isolating in a Logarithm: log_x(4) = 16, so ln 4 / ln x = 16 and x^16 = 4.
  run help_example_logarithm
  x=$(right_sides help_example_logarithm x)
  one "logarithm x" "$x"
  close "log_x(4)" "log(4) / log($x)" "" 16
  # Isolating a Variable gives both roots of x^2 - 5x + 3 = 0 (the file writes each as
  # x=EXPRESSION, the square root as sqrt(...), which awk evaluates).
  run help_example_isolate
  roots=$(right_sides help_example_isolate x)
  test "$(echo "$roots" | grep -c .)" = 2 || { echo "expected two roots, got: $roots"; exit 1; }
  for r in $roots; do close "root $r" "($r)^2 - 5*($r) + 3" "" 0; done
  test "$(echo "$roots" | sort -u | grep -c .)" = 2 || { echo "the roots are the same: $roots"; exit 1; }
  ;;
G)
  # Definitions: x + 9 is calculated from x = 3, the last equation for x above it.
  run help_example_definitions
  v=$(right_sides help_example_definitions 'x+9')
  one "x + 9" "$v"
  close "x + 9" "$v" "" "3 + 9"
  # Cases: y + 13 is calculated from y = 7 outside the case and from the case's own y inside it
  # (4, typed over with 9 at the end: the conclusion inside follows).
  run help_example_cases
  inside=$(statements help_example_cases | sed -n '/~T/,/~t/p')
  outside=$(statements help_example_cases | sed '/~T/,/~t/d')
  y=$(echo "$inside" | sed -n 's/.*~A(y=\([0-9]*\))~p0.*/\1/p')
  one "the case's y" "$y"
  test "$y" = 9 || { echo "the case's y is $y, not the 9 typed last"; exit 1; }
  v=$(echo "$inside" | sed -n 's/.*~A(y+13=\(.*\))~p0.*/\1/p')
  one "y + 13 inside the case" "$v"
  close "y + 13 inside the case" "$v" "" "$y + 13"
  v=$(echo "$outside" | sed -n 's/.*~A(y+13=\(.*\))~p0.*/\1/p')
  one "y + 13 outside the case" "$v"
  close "y + 13 outside the case" "$v" "" "7 + 13"
  # Rules: the wildcard rule turns sin(2z) into a product equal to it at any z.
  run help_example_rules
  p=$(right_sides help_example_rules 'sin(2\*z)')
  one "sin(2z)" "$p"
  for z in -2.2 0.3 1.7; do close "sin(2z) at $z" "$p" "-v z=$z" "sin(2*z)"; done
  # User Functions: Wexo(3) = 3 + sin 3 once Wexo is defined for every x, and the wildcard
  # equation is the definition that was used.
  run help_example_wildcard
  v=$(right_sides help_example_wildcard 'Wexo(3)')
  one "Wexo(3)" "$v"
  close "Wexo(3)" "$v" "" "3 + sin(3)"
  statements help_example_wildcard | grep -A1 -F '~A(Wexo(?x)=?x+sin(?x))' | grep -q '~d' ||
    { echo "the wildcard equation is not the definition"; exit 1; }
  ;;
*)
  echo "unknown group $group"
  exit 2
  ;;
esac
