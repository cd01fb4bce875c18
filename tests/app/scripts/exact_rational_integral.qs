# The integral of 1/(x^3 - 2) typed through the Integrals menu (item 1: integrand, then the
# variable) and worked from the Manipulate menu, once by Expand Fully and once by Simplify, each
# saved in a notebook of its own. The first result holding ln and arctan asks to name each.
menu 129 3
type "1/(x^3-2)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 8
dialog-hit 1
dialog-hit 1
wait 3
choose-file expand.vnb
menu 129 8
wait 5
menu 129 3
type "1/(x^3-2)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
dialog-hit 1
dialog-hit 1
wait 3
choose-file simplify.vnb
menu 129 8
wait 5
