# Simplify (automatic simplification off, one pass) of sums whose terms simplify to negations:
# -((4x)(-1)) - 4x is 0, not --4x - 4x, and -(x(-1)) is x.
menu 129 3
type "-((4*x)*(-1))-4*x"
menu 145 1
type "-(x*(-1))"
menu 162 2
menu 136 7
menu 162 7
wait 3
choose-file simplified.vnb
menu 129 8
