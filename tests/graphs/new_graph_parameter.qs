# A Curve of y = a x^2 from the Graph menu: the graph-variable dialog offers x for the horizontal
# axis (its row 5), not the parameter a that comes first in the equation; accepted, the curve runs
# over x. Drawing it says that a has no value.
menu 129 3
type "y=a*x^2"
menu 136 6
menu 175 1
expect-dialog 851
expect-log "dialog 851 list 7 6 5"
dialog-hit 1
expect-dialog 803
wait 30
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
