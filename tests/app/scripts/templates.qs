# Templates filled by Tab and typed keys: the Sum template's slots (index, lower and upper
# limit, then what it sums) give 385 when calculated; Inverse puts the exponent -1 on its
# base; a mark on a selected variable is saved; |x|+1 typed as keys closes the bars.
menu 129 3
menu 159 3
type "k"
key Tab
type "1"
key Tab
type "10"
key Tab
type "k^2"
menu 162 6
expect-no-dialog
choose-file sum.vnb
menu 129 8
menu 129 3
type "x"
menu 159 10
choose-file inverse.vnb
menu 129 8
menu 129 3
type "x"
menu 136 6
menu 136 1
menu 152 5
choose-file mark.vnb
menu 129 8
menu 129 3
type "|x|+1"
choose-file bars.vnb
menu 129 8
