# A new notebook: type y = sin(x), Select Statement, then the Graph menu's first kind (Linear).
# Idle imaging draws the graph; the window is dumped and the notebook saved.
menu 129 3
type "y=sin(x)"
menu 136 6
menu 175 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
