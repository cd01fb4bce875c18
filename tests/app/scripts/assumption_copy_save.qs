# An assumption and a statement that uses it, both selected: Simplify, Calculate and Expand Fully
# each conclude from the assumption and the notebook saves (the conclusion names the assumption
# itself, not the command's own copy of it, which changed nothing and went). The same for an
# integral that asks the sign of c.
menu 129 3
type "x>0"
menu 145 1
type "sqrt(x^2)"
menu 136 7
menu 162 7
wait 2
choose-file simplified.vnb
menu 129 8
menu 136 7
menu 162 6
wait 2
choose-file calculated.vnb
menu 129 8
menu 136 7
menu 162 8
wait 2
choose-file expanded.vnb
menu 129 8
menu 129 5
answer any 1
menu 129 3
type "c>0"
menu 136 6
clipboard "text/plain;charset=utf-8" "Integral(1/(x^2-c)*d*x)"
menu 130 7
menu 136 7
menu 162 7
wait 3
choose-file integral.vnb
menu 129 8
