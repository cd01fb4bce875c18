# New Column and New Row from the Matrices menu on a 3 by 2 matrix in a comment, the caret
# between "a" and "b" typed into its first cell: New Column adds a column after the first with
# "b" in its first row (3 by 3); Undo takes back only that; New Row then adds a row below the
# first with "b" in its first cell (4 by 2).
menu 129 3
menu 145 2
type "M"
menu 158 11
type "ab"
key Left
choose-file typed.vnb
menu 129 8
menu 158 21
choose-file column.vnb
menu 129 8
menu 130 1
choose-file column-undone.vnb
menu 129 8
menu 158 20
choose-file row.vnb
menu 129 8
