# x = 2 is isolated from 2x + 3 = 7; then x of 2x + 3 = 7 itself is dragged with Ctrl and Alt
# held to the strip right of 7, which isolates it in place. Undo gives the statement back as it
# was, still the source x = 2 is derived from (it replays to the same), and the notebook saves
# as before; Undo again redoes the isolation, a third Undo takes it back again and selects the
# statement, so Clear removes it.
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
menu 162 11
wait 5
choose-file before.vnb
menu 129 8
click 40 38
click 40 38
wait 30
down 40 38 ctrl alt
move 70 38 ctrl alt
move 92 38 ctrl alt
up 92 38 ctrl alt
wait 5
choose-file isolated.vnb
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
choose-file cleared.vnb
menu 129 8
expect-no-dialog
