# New Case on a statement pulls it into a case with the conclusion derived from it. Undo puts
# both back as they were (the conclusion still derived from the statement, so nothing is lost
# when saving), a second Undo moves them into the case again, a third takes them out again;
# what came back is selected, so Clear right after takes both away.
menu 129 3
type "x+0=2"
menu 136 6
menu 162 7
menu 135 1
choose-file before.vnb
menu 129 8
key Up
menu 136 6
menu 145 7
choose-file cased.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
menu 130 1
choose-file redone.vnb
menu 129 8
menu 130 1
choose-file undone-again.vnb
menu 129 8
menu 130 9
choose-file cleared.vnb
menu 129 8
expect-no-dialog
