# Inequality Graphs > item 2 on x > 1: its solution set as dots on a line.
menu 129 3
type "x>1"
menu 136 6
menu 170 2
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
