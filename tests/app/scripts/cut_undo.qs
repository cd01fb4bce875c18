# Cut of a whole statement removes it; Undo brings it back. (A chooser takes the answer queued
# before the menu choice that opens it.)
menu 129 3
type "x+1"
key Return
type "y"
menu 136 6
menu 130 3
choose-file cut.vnb
menu 129 8
menu 130 1
choose-file cut-undone.vnb
menu 129 8
