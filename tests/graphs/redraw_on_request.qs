# Opens a notebook with a graph and lets it be imaged. Choosing Redraw Graphs Only on Request
# drops the graphs' pictures: the graph waits, cross-hatched. Choosing it again queues the
# graph, and idle imaging draws it.
expect-log "oOpenFile "
expect-window "sine_graph.vnb"
wait 30
menu 180 2
wait 30
dump "sine_graph.vnb" waiting-dump.png
menu 180 2
wait 30
dump "sine_graph.vnb" graph-dump.png
# The switch is a change of the notebook: closing it asks, and the answer is not to save.
dialog-hit 3
close "sine_graph.vnb"
expect-log "dialog 802 0"
