# Cut of the statement a conclusion was derived from turns the conclusion into an assumption;
# Undo gives it back as the conclusion it was, still derived from that statement: the notebook
# saves as before the Cut, Undo again cuts the same way, and an edit of the restored statement
# replays the conclusion. Clear then Undo likewise.
menu 129 3
type "x+0=2"
menu 136 6
menu 162 7
menu 135 1
choose-file before.vnb
menu 129 8
key Up
menu 136 6
menu 130 3
choose-file cut.vnb
menu 129 8
menu 130 1
menu 130 1
choose-file recut.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
key Right
key BackSpace
type "5"
wait 5
choose-file edited.vnb
menu 129 8
menu 136 6
menu 130 9
menu 130 1
choose-file clear-undone.vnb
menu 129 8
