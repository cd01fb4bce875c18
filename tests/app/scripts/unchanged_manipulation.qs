# A manipulation that changes nothing leaves the statement as it was, and Return goes on to a
# new statement: Simplify on x with the statement selected, Calculate on 2+3 without selecting.
menu 129 3
type "x"
menu 136 6
menu 162 7
key Return
type "2+3"
menu 162 6
key Return
type "y"
menu 129 8
choose-file unchanged.vnb
