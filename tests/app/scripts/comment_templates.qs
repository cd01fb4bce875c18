# Templates typed into a comment on the program's own start-up: "3", Shift-Left and the slashed
# fraction key put 3 over a placeholder that "4" fills; "x" selected and the Square Root item give
# the root of x with an empty index; the Integral item gives "? d?" under an integral sign with
# its first "?" selected. Saved, closed and reopened, the comment draws the same and saves the
# same bytes again.
menu 129 3
menu 145 2
type "3"
key Left shift
key / ctrl
type "4"
key Right
type " x"
key Left shift
menu 154 1
key Right
type " "
menu 157 1
type "t"
choose-file templates.vnb
menu 129 8
dump "templates.vnb" typed.png
menu 129 5
wait 2
choose-file templates.vnb
menu 129 4
wait 5
dump "templates.vnb" reopened.png
choose-file templates-again.vnb
menu 129 8
