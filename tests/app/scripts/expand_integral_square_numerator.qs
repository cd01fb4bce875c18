# Expand Fully on an integral of (x + 1)/(c x - n)^2 written out, c and n constants: Expand
# distributes the numerator, and the two fractions over the one denominator are integrated as
# the one fraction they came from (a logarithm and the square's closed form), not left as two
# integrals.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
menu 129 3
type "(x+1)/(c^2*x^2-2*c*n*x+n^2)"
menu 136 6
menu 136 1
menu 157 1
type "x"
menu 136 6
menu 162 8
wait 3
choose-file square.vnb
menu 129 8
wait 5
