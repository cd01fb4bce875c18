# Solve by Factoring takes a polynomial left side only. Typed, x ln(x) is x times ln applied to
# (x): read as a polynomial in x with the coefficient ln(x) it gave x = 0, where ln has no
# value, and lost x = 1; (x - 1) ln(x - 2) gave x = 1 and lost x = 3; a denominator holding x
# gave its zero as a root. Each is refused in a sentence and nothing is concluded; a polynomial
# side is still solved.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
menu 129 3
type "x*ln(x)=0"
menu 136 6
menu 168 1
expect-log "dialog 803 13300 Solve by Factoring needs a selected equation whose left side is a polynomial"
menu 145 1
type "(x-1)*ln(x-2)=0"
menu 136 6
menu 168 1
menu 145 1
type "(x^2-1)*arcsin(x)=0"
menu 136 6
menu 168 1
menu 145 1
type "x^2*(x-1)/x=0"
menu 136 6
menu 168 1
wait 2
choose-file refused.vnb
menu 129 8
menu 129 3
type "x^3-x=0"
menu 136 6
menu 168 1
wait 2
choose-file solved.vnb
menu 129 8
