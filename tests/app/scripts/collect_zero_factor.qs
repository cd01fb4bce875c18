# Collect of products with a zero factor: dividing the factor out would leave 0/0, so nothing is
# taken out (before, (x - 4)*(4x - 4x) was collected to (x - 2^2)*(2^2 x - 2^2 x)*?).
menu 129 3
type "(x-4)*(4*x-4*x)"
menu 145 1
type "-(4-x)*(x-x)"
menu 136 7
menu 162 9
wait 3
choose-file collected.vnb
menu 129 8
