# A Density graph of D = x*y from the Graph menu (the graph-variable dialog accepted): a flat map
# of D over the window coloured from its least to its greatest sampled value. The dump is checked
# by plain arithmetic on its greys.
menu 129 3
type "D=x*y"
menu 136 6
menu 175 12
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
