# Typing into a new comment: Undo takes away the whole typing run and a second Undo brings it
# back; arrow keys move the caret back to just after "Hello", where a comma goes; two Backspaces
# (the comma and the "o" before it) then Undo give back the text as it was before them. Each state is saved.
menu 129 3
menu 145 2
type "Hello world"
key Tab
type "x"
choose-file typed.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
menu 130 1
choose-file redone.vnb
menu 129 8
key Left
key Left
key Left
key Left
key Left
key Left
key Left
key Left
type ","
choose-file comma.vnb
menu 129 8
key BackSpace
key BackSpace
choose-file backspaced.vnb
menu 129 8
menu 130 1
choose-file backspace-undone.vnb
menu 129 8
