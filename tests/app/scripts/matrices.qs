# Matrices typed from the Matrices submenu (a comma moves to the next column, a semicolon to the
# next row) on the program's own start-up: Expand Fully on the absolute value of a matrix gives
# its determinant, on a power -1 its inverse and on a product of a 2 x 3 and a 3 x 1 matrix the
# 2 x 1 product (b, not declared yet, is declared a variable when asked; d is the notebook's
# differential, an element like any other here); Row Reduce concludes the reduced matrix; New
# Column adds a column of blanks. Each Select Out pair lifts the selection from the last element
# to the matrix. No error is shown on the way.
menu 129 3
type "|"
menu 158 6
type "a,b;c,d"
menu 136 6
menu 162 8
expect-dialog 813
dialog-hit 1
wait 2
expect-no-dialog
menu 145 1
menu 158 6
type "a,b;c,d"
menu 136 2
menu 136 2
type "^-1"
menu 136 6
menu 162 8
wait 2
expect-no-dialog
menu 145 1
menu 158 7
type "1,2,3;4,5,6"
menu 136 2
menu 136 2
type "*"
menu 158 10
type "1;0;2"
menu 136 6
menu 162 8
wait 2
expect-no-dialog
menu 145 1
menu 158 6
type "1,2;4,5"
menu 136 2
menu 136 2
menu 165 7
wait 2
expect-no-dialog
menu 145 1
menu 158 6
type "a,x;y,z"
menu 158 21
expect-no-dialog
choose-file derived.vnb
menu 129 8
