# The integrals a first-year student meets first, each typed into a new notebook, made an integral
# in x by the Integrals menu (item 1, the integrand selected, then the variable typed), simplified
# from the Manipulate menu and saved in a notebook of its own. Every dialog that asks (loading the
# integral table, naming a function the answer holds) is answered with its first item.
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
