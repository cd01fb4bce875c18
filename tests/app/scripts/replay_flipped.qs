# x of 2x + 3 = 7 is dragged with Ctrl held to the strip right of 7: Isolate turned around gives
# the conclusion 2 = x. Editing 7 to 9 derives it again the same way round: 3 = x.
menu 129 3
type "2*x+3=7"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 136 3
key Right
key Right
menu 136 2
wait 30
down 36 38 ctrl
move 70 38 ctrl
move 92 38 ctrl
up 92 38 ctrl
wait 5
choose-file isolated.vnb
menu 129 8
click 30 38
menu 136 6
key Right
key BackSpace
type "9"
wait 60
choose-file edited.vnb
menu 129 8
