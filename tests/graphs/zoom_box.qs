# Opens the graph of sin x over 0..2 pi, arms the zoom box with the tool button at the top of
# the frame's right edge and drags a box over x 1..2 across the whole plot height; idle imaging
# draws the graph in its new window, which is dumped; the notebook is saved under another name.
expect-log "oOpenFile "
expect-window "sine_graph.vnb"
wait 30
down 351 109
up 351 109
down 95 107
move 120 170
move 142 231
up 142 231
wait 30
dump "sine_graph.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
