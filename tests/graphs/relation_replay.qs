# The region of 2 < x from the Inequality Graphs menu (item 4), then the 2 is edited to 3: idle
# turns replay the grab step, and the hatching starts at x = 3.
menu 129 3
type "2<x"
menu 136 6
menu 170 4
wait 30
expect-no-dialog
click 33 36
key BackSpace
type "3"
key Return
wait 30
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
