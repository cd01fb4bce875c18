# Inverse (Math > Sums, Products and Matrix Operations) raises the selection to the power -1: on
# an empty slot the -1 is the exponent and the blank base stays selected, so x typed next is the
# base; on a whole statement a new statement ?^(-1) is made in the same way (w typed is its base); on a name selected
# inside a statement, and after a typed name, the name is the base.
menu 129 3
menu 159 10
type "x"
choose-file empty.vnb
menu 129 8
menu 129 3
type "y"
key Escape
menu 159 10
type "w"
choose-file statement.vnb
menu 129 8
menu 129 3
type "2+y"
key Escape
menu 136 1
menu 136 3
menu 136 4
menu 159 10
choose-file name.vnb
menu 129 8
menu 129 3
type "z"
menu 159 10
choose-file typed.vnb
menu 129 8
