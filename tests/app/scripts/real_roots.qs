# Over the reals a square root squared is its radicand only where that is known >= 0. Simplify
# leaves (sqrt x)^2 = -4 and (sqrt x)^2 < 0 as they are (neither has a real solution, while
# x = -4 and x < 0 would); Isolate, with automatic simplification on as a new notebook has it,
# keeps the root in (sqrt x)^(-2) < 5 and in (sqrt(-x/2 - 5))^2 > -2, and finds that no real x
# makes x^(-1) = 0 (an alert, no conclusion x = infinity).
menu 129 3
type "sqrt(x)^2=-4"
menu 145 1
type "sqrt(x)^2<0"
menu 136 7
menu 162 7
expect-dialog 804
expect-log "dialog 804 13257"
choose-file simplified.vnb
menu 129 8
menu 129 3
type "sqrt(x)^(-2)<5"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 136 3
menu 162 11
wait 5
choose-file reciprocal.vnb
menu 129 8
menu 129 3
type "sqrt(-x/2-5)^2>-2"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 136 3
menu 136 3
menu 136 3
menu 136 3
menu 162 11
wait 5
choose-file linear.vnb
menu 129 8
menu 129 3
type "x^(-1)=0"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 162 11
expect-dialog 804
expect-log "dialog 804 13261"
choose-file power.vnb
menu 129 8
