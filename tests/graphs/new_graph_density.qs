# A Density graph of D = x from the Graph menu (the new name D is declared first; the graph-variable
# dialog asks for the axes): a flat map of D over the window from black to white. The dump is
# checked by plain geometry, the saved notebook for the surface record.
menu 129 3
type "D=x"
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
