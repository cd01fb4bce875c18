# Complete the Square as a user meets it: a quadratic without a first-degree term has no square
# to complete (a sentence, and the notebook stays as it was); a non-monic quadratic with a
# fractional constant ends as a times a square plus a constant, with no zero terms or unit
# factors of the construction left in any step.
menu 129 3
type "x^2=4"
menu 136 6
menu 167 1
wait 3
expect-dialog 803
choose-file plain.vnb
menu 129 8
wait 5
menu 129 3
type "y=2x^2"
key Right
type "-6x+1/2"
menu 136 6
menu 167 1
wait 3
expect-no-dialog
choose-file square.vnb
menu 129 8
wait 5
dump "square.vnb" square.png
