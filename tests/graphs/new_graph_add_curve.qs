# A Linear graph of y = sin(x); then z = cos(x) on a new line, Select Statement and Add Curves
# (Graph menu item 18). The graph-variable dialog asks for the axes' variables: the second row's
# list takes z, and the graph gets a second curve, of (x, z), red and in the second line style.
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
dialog-row 10 3
dialog-hit 1
wait 5
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
