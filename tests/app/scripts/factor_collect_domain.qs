# Factor and Collect rewrite an expression only into one with a value wherever it had one: no
# factor divides by a leading coefficient that may be 0 (a b + k y), no common factor is taken
# out of a power that it does not divide ((sqrt x)^2 (x + 1), sqrt(x) sqrt(x^3)). Factor over the
# Reals pairs the complex factors under a leading minus sign too.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
menu 129 3
type "a*b+k*y"
menu 136 6
menu 162 10
expect-log "dialog 804 13257 Factor leaves the selection as it is"
menu 145 1
type "sin(x)*y+cos(x)*z"
menu 136 6
menu 162 10
menu 145 1
type "sqrt(x)*sqrt(x^3)"
menu 136 6
menu 162 10
menu 145 1
type "sqrt(x)^2*(x+1)"
menu 136 6
menu 162 9
menu 145 1
type "(x^2)^(1/2)*x"
menu 136 6
menu 162 9
menu 145 1
type "-x^3-x"
menu 136 6
menu 164 3
wait 2
choose-file kept.vnb
menu 129 8
