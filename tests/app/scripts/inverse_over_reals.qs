# An inverse function undoes exp, sinh or tanh only for real arguments: ln(exp(x)) = x,
# ln(e^(2y)) = 2y and arcsinh(sinh(x)) = x for variables, but ln(exp(i x)), ln(e^(i x)) and
# arctanh(tanh(i x)) stay as they are (at x = 4, ln(exp(4i)) is (4 - 2 pi) i).
answer 813 1
answer 814 1
answer 817 1
menu 129 3
type "ln(exp(x))"
menu 145 1
type "arcsinh(sinh(x))"
menu 145 1
type "ln(exp(i*x))"
menu 145 1
type "arcsinh(sinh(i*x))"
menu 145 1
type "arctanh(tanh(i*x))"
menu 145 1
type "ln(e^(2*y))"
menu 145 1
type "ln(e^(i*x))"
menu 136 7
menu 162 7
wait 3
choose-file simplified.vnb
menu 129 8
