# Two notebooks open: Simplify, Save As and Undo chosen in the window in back (by its title) act
# on that notebook only, while the other window stays in front and unchanged. Save As renames
# the window, so each later line names it by its new title.
menu 129 3
type "x+x"
choose-file back.vnb
menu 129 8
menu 129 3
type "y+y"
choose-file front.vnb
menu 129 8
expect-window "back.vnb"
menu 136 6 in "back.vnb"
menu 162 7 in "back.vnb"
choose-file back-simplified.vnb
menu 129 8 in "back.vnb"
menu 130 1 in "back-simplified.vnb"
choose-file back-undone.vnb
menu 129 8 in "back-simplified.vnb"
expect-window "back-undone.vnb"
choose-file front-after.vnb
menu 129 8
