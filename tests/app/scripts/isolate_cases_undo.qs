# x^2 = 4 is isolated into two cases of conclusions; then x of x^2 = 4 itself is dragged with
# Ctrl and Alt held, which splits the statement in place into two case theories, the statement
# moving into the first. Undo takes the cases away and puts that very statement back, so both
# conclusions still name it (and save their dependency); Undo again moves it into the first
# case again, and a third Undo takes it out as the first did, selected, so Clear removes it.
menu 129 3
type "x^2=4"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 136 3
menu 162 11
wait 5
choose-file before.vnb
menu 129 8
click 30 38
click 30 38
wait 30
down 30 38 ctrl alt
move 50 38 ctrl alt
move 70 38 ctrl alt
up 70 38 ctrl alt
wait 5
choose-file isolated.vnb
menu 129 8
menu 130 1
wait 30
choose-file undone.vnb
menu 129 8
menu 130 1
wait 30
choose-file redone.vnb
menu 129 8
menu 130 1
wait 30
choose-file undone-again.vnb
menu 129 8
menu 130 9
choose-file cleared.vnb
menu 129 8
expect-no-dialog
