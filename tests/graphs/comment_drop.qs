# Opens the graph of sin x, adds the comment "label" below it, selects the comment by its icon
# and Ctrl-drags it onto the graph, released at 161 of the frame's 351 units from its left and
# 53 of its 159 from its top; the graph's window values are named on the way (four dialogs).
# The graph gets a tag at (xmin + 161/351 (xmax - xmin), ymin + (1 - 53/159) (ymax - ymin))
# whose text, one level deeper, is a copy of the comment; the notebook is saved as saved.vnb.
expect-log "oOpenFile "
expect-window "sine_graph.vnb"
wait 30
menu 145 2
type "label"
key Escape
wait 5
click 17 265
wait 5
down 50 265 ctrl
move 40 240 ctrl
move 100 200 ctrl
move 170 150 ctrl
up 170 150 ctrl
dialog-hit 1
dialog-hit 1
dialog-hit 1
dialog-hit 1
wait 30
choose-file saved.vnb
menu 129 8
