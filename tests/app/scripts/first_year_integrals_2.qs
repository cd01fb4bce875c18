# The integrals a first-year student meets first, each typed into a new notebook, made an integral
# in x by the Integrals menu (item 1, the integrand selected, then the variable typed), simplified
# from the Manipulate menu and saved in a notebook of its own. Every dialog that asks (loading the
# integral table, naming a function the answer holds) is answered with its first item.
# Part 2 of 3: the three parts run side by side.
answer any 1
menu 129 3
type "sin(x)^3*cos(x)^2"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first06.vnb
menu 129 8
wait 5
menu 129 3
type "1/(x^2+2*x+5)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first07.vnb
menu 129 8
wait 5
menu 129 3
type "sqrt(4-x^2)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first08.vnb
menu 129 8
wait 5
menu 129 3
type "x/sqrt(x^2+1)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first09.vnb
menu 129 8
wait 5
menu 129 3
type "1/(x*sqrt(x^2-1))"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first10.vnb
menu 129 8
wait 5
menu 129 3
type "abs(2*x-3)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first17.vnb
menu 129 8
wait 5
