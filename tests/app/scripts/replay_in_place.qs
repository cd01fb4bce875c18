# x^2 = 4 is isolated into the cases x = 2 and x = -2; then x of x^2 = 4 itself is dragged with
# Ctrl and Alt held, which isolates the statement in place: it now says 2 = x. What was derived
# from it is derived again from that: the first case still holds (x = 2), the second case no
# longer arises and says so instead of showing x = -2.
menu 129 3
type "x^2=4"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 136 3
menu 162 11
wait 5
click 30 38
click 30 38
wait 30
down 30 38 ctrl alt
move 50 38 ctrl alt
move 70 38 ctrl alt
up 70 38 ctrl alt
wait 60
choose-file isolated.vnb
menu 129 8
