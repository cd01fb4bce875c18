# Complete the Square with letters for coefficients. In a new notebook a and k are declared as
# variables and c and n as constants: a x^2 + k x + c = 0 is refused with a sentence that shows
# the coefficient declared as a variable and asks for constants, and nothing is concluded;
# y = x^2 + n x + c, whose coefficients are constants, ends as a completed square.
menu 129 3
type "a x^2"
key Right
type "+k x+c=0"
menu 136 6
menu 167 1
wait 3
expect-dialog 803
expect-log "dialog 803 13396"
choose-file refused.vnb
menu 129 8
menu 145 1
type "y=x^2"
key Right
type "+n x+c"
menu 136 6
menu 167 1
wait 3
expect-no-dialog
choose-file square.vnb
menu 129 8
wait 2
