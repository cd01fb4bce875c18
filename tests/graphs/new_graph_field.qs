# A Field graph of F = (-y, x) from the Graph menu (F is declared first; the graph-variable dialog
# shows the equation): the arrows of the field at (x, y) over the window, in a square frame.
menu 129 3
type "F=(-y,x)"
menu 136 6
menu 175 16
expect-dialog 813
dialog-hit 1
expect-dialog 852
dialog-hit 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
