# Opens the graph of sin x and drags the plot area 50 units right in two steps with no tool
# armed: the graph scrolls live, its x window moving 50 units' worth left (the ends rounded at
# each step); idle imaging draws the curve in the new window, which is dumped, and the notebook
# is saved under another name.
expect-log "oOpenFile "
expect-window "sine_graph.vnb"
wait 30
down 150 150
move 175 150
move 200 150
move 200 150
up 200 150
wait 30
dump "sine_graph.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
