# The arrows and Home and End on a comment's matrix in brackets pass the brackets with the
# matrix: Home twice from the last cell goes before the brackets ("h"), Right from there into
# the first cell ("a"), End twice from the first cell after the brackets ("e"), Left twice from
# after "e" back to the end of the last cell ("y" after "z").
menu 129 3
menu 145 2
type "M"
menu 158 6
key Tab shift
type "z"
key Home
key Home
type "h"
key Right
type "a"
key End
key End
type "e"
key Left
key Left
type "y"
choose-file arrows.vnb
menu 129 8
