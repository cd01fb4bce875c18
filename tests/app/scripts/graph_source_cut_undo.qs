# y = x^2 made a definition, and a curve of y drawn below a statement "y"; the graph's computed
# points are kept in the file. Cut of the definition leaves the curve without points; Undo
# brings the definition back and the curve is drawn from it again (the notebook saves as before
# the Cut), Undo again cuts the same way, a third Undo restores it again. Clear then Undo likewise.
menu 129 3
menu 180 4
expect-dialog 835
popup 245 3
dialog-click 8
dialog-hit 1
type "y=x^2"
key Escape
menu 163 1
menu 145 1
type "y"
key Escape
menu 175 1
wait 5
choose-file before.vnb
menu 129 8
click 30 38
menu 136 6
menu 130 3
wait 5
choose-file cut.vnb
menu 129 8
menu 130 1
wait 5
choose-file undone.vnb
menu 129 8
menu 130 1
wait 5
choose-file redone.vnb
menu 129 8
menu 130 1
wait 5
choose-file undone-again.vnb
menu 129 8
menu 130 9
wait 5
choose-file cleared.vnb
menu 129 8
menu 130 1
wait 5
choose-file clear-undone.vnb
menu 129 8
expect-no-dialog
