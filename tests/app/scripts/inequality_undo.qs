# Undo right after each inequality graph takes the whole command back: the copied inequality,
# its name's declaration, the graph and the move under it; Redo puts them back.
menu 129 3
type "x^2<4"
menu 136 6
menu 170 2
wait 5
choose-file line.vnb
menu 129 8
menu 130 1
wait 2
choose-file line-undone.vnb
menu 129 8
menu 130 1
wait 2
choose-file line-redone.vnb
menu 129 8
menu 129 3
type "y<x^2"
menu 136 6
menu 170 4
wait 5
choose-file plane.vnb
menu 129 8
menu 130 1
wait 2
choose-file plane-undone.vnb
menu 129 8
menu 130 1
wait 2
choose-file plane-redone.vnb
menu 129 8
menu 129 3
type "y<x^2"
menu 145 1
type "y>x-1"
click 60 40
menu 136 6
click 60 58 shift
menu 136 6
menu 170 5
wait 5
choose-file double.vnb
menu 129 8
menu 130 1
wait 2
choose-file double-undone.vnb
menu 129 8
menu 130 1
wait 2
choose-file double-redone.vnb
menu 129 8
