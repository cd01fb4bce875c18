# Refusals change nothing (no conclusion, no advanced subscript): item 1 on an inequality, item 2
# on x > y (two variables), item 5 with one inequality selected. Then item 4 on 2 < x: the region
# right of x = 2 hatched red in the plane of x and y.
menu 129 3
type "2<x"
menu 136 6
menu 170 1
expect-dialog 803
menu 170 5
expect-dialog 803
key Return
type "x>y"
menu 136 6
menu 170 2
expect-dialog 803
click 45 36
menu 136 6
menu 170 4
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
