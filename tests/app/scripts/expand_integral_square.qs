# Expand Fully on the integral of 1/(n + c x)^2, n and c constants: the denominator expands to a
# quadratic whose discriminant is 0 for every n and c, so the answer is -1/(c (c x + n)), not an
# arctangent divided by the square root of 0.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
menu 129 3
type "1/(n+c*x)^2"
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
