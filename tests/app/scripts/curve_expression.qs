# Curve with a whole statement holding an expression in one variable graphs y = that
# expression over the window, as it does for the equation y = sin(x); an expression in two
# variables, or in y itself, is refused with a sentence that says what to select, and no graph
# is made.
menu 129 3
type "sin(x)"
menu 136 6
menu 175 1
wait 3
expect-no-dialog
choose-file sine.vnb
menu 129 8
menu 145 1
type "x*k"
menu 136 6
menu 175 1
wait 2
expect-dialog 803
expect-log "dialog 803 13372"
menu 145 1
type "sin(y)"
menu 136 6
menu 175 1
wait 2
expect-dialog 803
choose-file refused.vnb
menu 129 8
menu 145 1
type "y=cos(x)"
menu 136 6
menu 175 1
wait 3
expect-no-dialog
choose-file equation.vnb
menu 129 8
wait 2
