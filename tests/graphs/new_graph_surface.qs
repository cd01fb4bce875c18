# A lit surface of z = x*y from the 3-D Graph menu (the graph-variable dialog shows the equation),
# then Add Contour puts the contours of z on the floor of the box. The saved notebook holds both.
menu 129 3
type "z=x*y"
menu 136 6
menu 176 1
expect-dialog 852
expect-log "dialog 852 widget 3 (z=x*y)"
dialog-hit 1
wait 30
menu 176 14
expect-dialog 852
dialog-hit 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
