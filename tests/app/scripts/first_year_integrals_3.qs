# The integrals a first-year student meets first, each typed into a new notebook, made an integral
# in x by the Integrals menu (item 1, the integrand selected, then the variable typed), simplified
# from the Manipulate menu and saved in a notebook of its own. Every dialog that asks (loading the
# integral table, naming a function the answer holds) is answered with its first item.
# Part 3 of 3: the three parts run side by side.
answer any 1
menu 129 3
type "sec(x)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first11.vnb
menu 129 8
wait 5
menu 129 3
type "(sinh(x))^2"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first12.vnb
menu 129 8
wait 5
menu 129 3
type "(2*x+3)/(x^2+3*x-4)^2"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first13.vnb
menu 129 8
wait 5
menu 129 3
type "e^(3*x+1)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first14.vnb
menu 129 8
wait 5
menu 129 3
type "cos(5*x-2)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first15.vnb
menu 129 8
wait 5
menu 129 3
type "tan(x)^2"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first16.vnb
menu 129 8
wait 5
menu 129 3
type "x*abs(x)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first18.vnb
menu 129 8
wait 5
menu 129 3
type "(x+1)*abs(x-1)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 7
wait 3
choose-file first19.vnb
menu 129 8
wait 5
