# The integrals a first-year student meets first, each typed into a new notebook, made an integral
# in x by the Integrals menu (item 1, the integrand selected, then the variable typed), simplified
# from the Manipulate menu and saved in a notebook of its own. Every dialog that asks (loading the
# integral table, naming a function the answer holds) is answered with its first item.
# Part 1 of 3: the three parts run side by side.
answer any 1
menu 129 3
type "x*e^(2*x)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first01.vnb
menu 129 8
wait 5
menu 129 3
type "x^2*sin(x)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first02.vnb
menu 129 8
wait 5
menu 129 3
type "e^x*cos(x)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first03.vnb
menu 129 8
wait 5
menu 129 3
type "(ln(x))/x^2"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first04.vnb
menu 129 8
wait 5
menu 129 3
type "x*arctan(x)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first05.vnb
menu 129 8
wait 5
