# Calculate of powers of negative numbers: a square root or its odd multiples lies on the
# imaginary axis exactly ((-4)^(1/2) is 2i, not a rounding error plus 2i); an odd root is the
# real one; other even roots keep their complex value.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
menu 129 3
type "(-4)^(1/2)"
menu 145 1
type "(-4)^(3/2)"
menu 145 1
type "(-9)^(-1/2)"
menu 145 1
type "(-8)^(1/3)"
menu 145 1
type "(-16)^(1/4)"
menu 136 7
menu 162 6
wait 3
choose-file calc.vnb
menu 129 8
wait 5
