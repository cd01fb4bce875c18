#!/bin/sh
# Runs qprobe on a few inputs and compares what it prints; an error must exit non-zero.
qprobe="$1"
fail=0
check() {  # expected-status expected-output args...
  want_status="$1"; want="$2"; shift 2
  got=$("$qprobe" "$@"); status=$?
  if [ "$status" -ne "$want_status" ] || [ "$got" != "$want" ]; then
    printf 'qprobe %s\n  want (%s): %s\n  got  (%s): %s\n' "$*" "$want_status" "$want" "$status" "$got"
    fail=1
  fi
}
check 0 'a - b*c^2' print 'a-b*c^2'
check 0 '12.5 - 3
@+[12.5, @-[3]]' --structure print '12.5 - 3'
check 0 '12 + 1e20 + #\xB0' encode '12 + 1e20 + #\xB0'
check 0 '-0.5' real '-0.5'
check 0 '2*i' complex 0 2
check 0 '1\x90-5' format 1e-5
check 0 '1e20' format 1e20 1 keep-e
check 0 '5/6' raAdd 1/2 1/3
check 0 'overflow' raMult 65536 65536
check 1 'error 13172: That is not a number.
showing: x' real x
check 0 'x' simplify '@([@([x]]'
check 0 'pass 1: x = 2' simplify --auto 'x = @([#2]'
check 0 'constant 1/2
-1/1  e
1/1  pi' simplify --terms 'pi/(2*e)'
check 0 'x + 0.9092974268256817' calculate 'x + sin(2)'
# The engine is the program's: function calls simplify as they do in a notebook.
check 0 'sin(x)' simplify 'sin(x)'
check 0 '3*sin(x)' simplify '2*sin(x) + sin(x)'
check 0 '[4, y; 0.5, 2*i]' calculate '[2*2, y; 1/2, @%[-4]]'
check 0 'x = 5' calculate 'x = 2 + 3'
check 0 'sin([1, 2])' calculate 'sin([1, 2])'
check 1 'error 13236: An index must be a number or a pair of numbers.
showing: [#1, #2]_[#1, #2, #3]' calculate '1 + [1, 2]_[1, 2, 3]'
# Free names are variables in every operation, as the program declares them: a product of two
# commutes and the square root of a square is an absolute value.
check 0 '0' simplify 'x*y - y*x'
check 0 '@|[x]' simplify '@%[x^2]'
# The matrix operations are the program's: a determinant and a 1 x 1 one, which keeps its sign
# numerically too.
check 0 'a*d - b*c' expand '@|[[a, b; c, d]]'
check 0 '-3' expand '@|[[-3]]'
check 0 '-3' calculate '@|[[-3]]'
check 0 '5' calculate '@|[[-3, 4]]'
# Special functions through the calculator: Gamma(1/2) is sqrt(pi) to the last bit (its square
# then differs from pi by the ulp the multiplication rounds off), Gamma near 0 and Ai on its
# oscillating side likewise; J0 at the double nearest its first zero is -6.1087652597e-17, here
# within 1e-23 (the bound there is 1e-15 of the function's size, 5e-16).
check 0 '1.772453850905516' calculate '\xED(0.5)'
check 0 '4.440892098500626e-16' calculate '\xED(0.5)*\xED(0.5) - \xB9'
check 0 '9.999999999999999e299' calculate '\xED(1e-300)'
check 0 '-6.108766121769082e-17' calculate 'J_0(2.404825557695773)'
check 0 '-0.11232506769296609' calculate 'Ai(-2.5)'
exit $fail
