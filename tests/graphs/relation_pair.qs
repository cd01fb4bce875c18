# Inequality Graphs > item 5 on x < 1 and y > x (the first selected first): red horizontal
# hatching where x < 1, blue vertical hatching where y > x.
menu 129 3
type "y>x"
key Return
type "x<1"
menu 136 6
click 45 36 shift
menu 170 5
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
