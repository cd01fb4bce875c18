# Paste into the empty statement New Math Statement makes: a statement copied whole takes the
# empty statement's place (no "?" left behind, no brackets around it) and is selected, so
# Calculate acts on it; Undo brings the empty statement back and the next Undo the paste again.
# Text copied from inside a statement fills the empty statement the same way.
menu 129 3
type "2+3"
menu 136 6
menu 130 4
menu 145 1
menu 130 7
wait 1
choose-file pasted.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
menu 130 1
menu 162 6
wait 2
choose-file calculated.vnb
menu 129 8
menu 136 6
menu 136 1
menu 130 4
menu 145 1
menu 130 7
wait 1
choose-file text.vnb
menu 129 8
wait 2
