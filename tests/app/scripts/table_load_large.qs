# The table's Load button given a text of 500,001 rows, one more than a table takes: the file
# is read in pieces up to that row and refused with a sentence; the table keeps its values
# (0, 1, 4, 9, 16 of x^2).
menu 129 3
type "x^2"
menu 136 6
menu 165 1
expect-dialog 823
dialog-type 13 "0"
dialog-type 15 "4"
dialog-type 17 "5"
dialog-hit 1
wait 5
# The table's details button, then its Load button.
click 210 63
wait 5
choose-file rows.txt
click 204 87
wait 5
expect-dialog 803
expect-log "dialog 803 13486 This text holds more than 500,000 rows"
choose-file large-refused.vnb
menu 129 8
