# A Scatter Plot from the Graph menu of M = [1, 2; 2, 3; 3, 1; -1, 4] (M declared a vector, the
# graph-variable dialog accepted, rows named "rows" when asked): a marker at each of M's rows.
# Then P = (0, 3) on a new line and Add Scatter Plot: its point joins the graph with the next
# marker shape. The saved graph and the dump are checked against the rows.
menu 129 3
type "M="
menu 158 16
type "1,2;2,3;3,1;-1,4"
menu 136 6
menu 175 2
expect-dialog 813
dialog-hit 1
expect-dialog 852
dialog-hit 1
expect-dialog 817
dialog-hit 1
wait 30
expect-no-dialog
key Return
type "P=(0,3)"
menu 136 6
menu 175 22
expect-dialog 813
dialog-hit 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
