# Complete the Square on a statement selected whole, as a user selects it: the macro's later
# steps select inside the new conclusion, so it ends in y = (x + 3)^2 - 4 without an error and
# without a stray empty statement.
menu 129 3
type "y=x^2"
key Right
type "+6x+5"
menu 136 6
menu 167 1
wait 3
expect-no-dialog
choose-file square.vnb
menu 129 8
wait 5
