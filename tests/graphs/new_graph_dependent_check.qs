# Adding z = cos(x) to a Linear graph of y = sin(x) asks in the graph-variable dialog; there
# checking the x row's box (item 8) unchecks the y row's: x becomes the dependent variable
# and the added curve runs over y.
menu 129 3
type "y=sin(x)"
menu 136 6
menu 175 1
wait 5
key Return
type "z=cos(x)"
menu 136 6
menu 175 18
expect-dialog 851
dialog-click 8
dialog-hit 1
wait 5
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
