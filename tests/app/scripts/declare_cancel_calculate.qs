# Calculate of sin(pi/6) asks about the name pi; Cancel leaves it undeclared. A name that is no
# variable has no value: Calculate keeps the part that holds it, as for a variable without a
# value, instead of concluding sin(pi/6) = ? (no value at all). The same for 2t + 3t, whose
# terms are collected.
answer 813 2
menu 129 3
type "sin(pi/6)"
menu 162 6
wait 5
choose-file sine.vnb
menu 129 8
menu 129 3
type "2*t+3*t"
menu 162 6
wait 5
choose-file sum.vnb
menu 129 8
