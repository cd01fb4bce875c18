# With the blank-graph switch on (Graph menu item 29), a new Linear graph of y = sin(x) holds
# placeholders for its ranges, its header and window declarations, and no plots.
menu 129 3
menu 175 29
type "y=sin(x)"
menu 136 6
menu 175 1
wait 5
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
