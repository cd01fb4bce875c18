# A new Linear graph of y = sin(x), then Undo: the saved notebook holds the equation only.
menu 129 3
type "y=sin(x)"
menu 136 6
menu 175 1
wait 5
menu 130 1
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
