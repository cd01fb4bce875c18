# Definite integrals typed through the Integrals menu (item 2: integrand, variable, lower and
# upper limit by Tab) and simplified from the Manipulate menu, each saved in a notebook of its
# own: 1/(1 + cos x) over [0, 1] has the value tan(1/2); over [0, 4] its integrand is unbounded
# at pi and the integral diverges; 1/(2 + cos x) over [-3, 3] is bounded but its antiderivative
# jumps inside; ln x over [0, 1] has an antiderivative without a number at 0; |2x - 3| over
# [0, 4] has a kink inside, where its antiderivative is continuous. The table is
# loaded when first asked for, tan named when first used, and ln declared the natural logarithm.
menu 129 3
type "1/(1+cos(x))"
menu 136 6
menu 136 1
menu 157 2
type "x"
key Tab
type "0"
key Tab
type "1"
menu 136 6
menu 162 7
dialog-hit 1
dialog-hit 1
wait 3
choose-file bounded.vnb
menu 129 8
wait 5
menu 129 3
type "1/(1+cos(x))"
menu 136 6
menu 136 1
menu 157 2
type "x"
key Tab
type "0"
key Tab
type "4"
menu 136 6
menu 162 7
dialog-hit 1
wait 3
choose-file divergent.vnb
menu 129 8
wait 5
menu 129 3
type "1/(2+cos(x))"
menu 136 6
menu 136 1
menu 157 2
type "x"
key Tab
type "-3"
key Tab
type "3"
menu 136 6
menu 162 7
dialog-hit 1
wait 3
choose-file jump.vnb
menu 129 8
wait 5
menu 129 3
type "ln(x)"
menu 136 6
menu 136 1
menu 157 2
type "x"
key Tab
type "0"
key Tab
type "1"
menu 136 6
menu 162 7
expect-dialog 814
dialog-hit 1
wait 3
choose-file endpoint.vnb
menu 129 8
wait 5
menu 129 3
type "abs(2*x-3)"
menu 136 6
menu 136 1
menu 157 2
type "x"
key Tab
type "0"
key Tab
type "4"
menu 136 6
menu 162 7
wait 3
choose-file kink.vnb
menu 129 8
wait 5
