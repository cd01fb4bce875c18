# A Linear graph of y = sin(x) from the Graph menu; then y = cos(x)/2 on a new line, Select
# Statement and Add Curves (Graph menu item 18): both curves are drawn, sin x in black, the new
# one in red, and y keeps its first definition.
menu 129 3
type "y=sin(x)"
menu 136 6
menu 175 1
wait 5
key Return
type "y=cos(x)/2"
menu 136 6
menu 175 18
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
