# The table's Load button given a device (/dev/zero, which never ends) refuses it with a
# message before reading a byte; the table keeps its values (0, 1, 4, 9, 16 of x^2).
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
choose-file /dev/zero
click 204 87
wait 5
expect-dialog 803
expect-log "“zero” is not a file that can be read"
choose-file device-refused.vnb
menu 129 8
