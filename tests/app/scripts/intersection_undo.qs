# Undo right after Intersection of Two Curves takes the whole command back: the two copied
# sides, their definitions and the graph; Redo puts them back.
menu 129 3
type "x^2=x+2"
menu 136 6
menu 170 1
wait 5
choose-file made.vnb
menu 129 8
menu 130 1
wait 2
choose-file undone.vnb
menu 129 8
menu 130 1
wait 2
choose-file redone.vnb
menu 129 8
