# Typing and selecting as a user does: the caret while typing, the highlight after Select
# Statement; then saved, closed and opened again, drawn without a click. Run once headless and
# once on the GTK host under a virtual display; the two dumps of each moment must show the same
# pixels.
expect-window "typing.vnb"
type "x^2+1"
dump "typing.vnb" line.png
key Return
type "(1+x)/(1-x)"
dump "typing.vnb" typed.png
menu 136 6
wait 1
dump "typing.vnb" selected.png
menu 129 7
wait 2
menu 129 5
wait 2
choose-file typing.vnb
menu 129 4
wait 5
dump "typing.vnb" reopened.png
