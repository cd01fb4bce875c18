# A matrix from the matrix menu in a comment, taken back by Undo and brought back by a second
# Undo whole, brackets and cells together. The "M" typed just before the matrix is no part of
# that step: after the first Undo the notebook is the one saved before the matrix came.
menu 129 3
menu 145 2
type "M"
choose-file typed.vnb
menu 129 8
menu 158 6
choose-file inserted.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
menu 130 1
choose-file redone.vnb
menu 129 8
# The same for a template and for a style: " r" typed, then a square root, then Undo; "s"
# typed into the root's slot, selected whole, made a title, then Undo.
key End
type " r"
choose-file typed-more.vnb
menu 129 8
menu 154 1
menu 130 1
choose-file root-undone.vnb
menu 129 8
menu 154 1
type "s"
key Left shift
choose-file root-typed.vnb
menu 129 8
menu 132 3
menu 130 1
choose-file style-undone.vnb
menu 129 8
