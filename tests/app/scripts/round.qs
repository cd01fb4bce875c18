# Round on typed numbers, with a caret in the number or the statement selected whole: the
# statement keeps its number as typed and round(...) = its nearest integer follows it, halves
# rounding up. The first Round proposes its short name, and the user takes it.
answer 817 1
menu 129 3
type "2.7"
menu 166 1
key Return
type "-2.5"
menu 136 6
menu 166 1
key Return
type "0.1+0.2"
menu 136 6
menu 166 1
key Return
type "123456.789"
menu 166 1
key Return
type "0.0000001"
menu 166 1
choose-file rounded.vnb
menu 129 8
