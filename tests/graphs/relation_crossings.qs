# Inequality Graphs > item 1 on x^2 = 2x + 1: the crossings of its two sides, marked on a graph of
# both; idle imaging draws it before the dump.
menu 129 3
type "x^2=2*x+1"
menu 136 6
menu 170 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
