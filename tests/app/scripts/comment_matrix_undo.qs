# A matrix from the matrix menu in a comment, taken back by Undo and brought back by a second
# Undo whole, brackets and cells together.
menu 129 3
menu 145 2
type "M"
menu 158 6
choose-file inserted.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
menu 130 1
choose-file redone.vnb
menu 129 8
