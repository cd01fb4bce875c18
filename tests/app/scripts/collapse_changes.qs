# Showing an expression collapsed or open is not kept in the file, so it is no change to save:
# closing after Collapse and Expand Selection on parts and Collapse All (every row with kids is
# collapsed already) asks nothing. A statement's outline state is saved: collapsing a row asks
# to save it, and the file keeps it.
answer 802 1
menu 129 3
type "x+y+z+w=1"
choose-file parts.vnb
menu 129 8
menu 136 6
menu 136 1
menu 136 1
menu 135 5
menu 135 3
menu 135 5
menu 135 6
dump "parts.vnb" parts.png
menu 129 5
wait 2
expect-no-dialog
menu 129 3
type "a"
key Return
type "b"
menu 136 6
menu 135 2
key Up
menu 136 6
choose-file rows.vnb
menu 129 8
menu 135 5
menu 129 5
wait 2
expect-dialog 802
