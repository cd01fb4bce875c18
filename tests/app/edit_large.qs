# A notebook of 50,000 statements: its empty last statement is typed into, the notebook saved
# and closed.
expect-window "large.vnb"
type "x+1"
wait 5
menu 129 7
expect-no-dialog
close "large.vnb"
expect-no-dialog
