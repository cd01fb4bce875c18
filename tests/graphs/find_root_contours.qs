# Two contour plots from the Graph menu: a Contour graph of A = x^2 + y - 1 (the new name A is
# declared, the graph-variable dialog shows the equation), then B = x - y added with Add Contour;
# Find Root from the Solve submenu writes their crossing after the graph. The saved notebook is
# checked by putting the crossing back into both equations.
menu 129 3
type "A=x^2+y-1"
menu 136 6
menu 175 13
expect-dialog 813
dialog-hit 1
expect-dialog 852
expect-log "dialog 852 widget 3 (A=x^2+y-1)"
dialog-hit 1
wait 30
key Return
type "B=x-y"
menu 136 6
menu 175 20
expect-dialog 813
dialog-hit 1
expect-dialog 852
dialog-hit 1
wait 30
menu 168 3
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
