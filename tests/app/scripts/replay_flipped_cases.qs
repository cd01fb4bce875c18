# x of x^2 = 4 is dragged with Ctrl held to the strip right of 4: the cases come out turned
# around, 2 = x and -2 = x; editing 4 to 9 derives them again the same way round.
menu 129 3
type "x^2=4"
key Escape
wait 5
click 30 38
click 30 38
wait 30
down 30 38 ctrl
move 50 38 ctrl
move 70 38 ctrl
up 70 38 ctrl
wait 30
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
