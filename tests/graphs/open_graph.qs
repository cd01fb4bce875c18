# Opens a notebook that holds a graph of sin x with both axes, lets idle imaging draw it, dumps
# the window and saves the notebook under another name.
expect-log "oOpenFile "
expect-window "sine_graph.vnb"
wait 30
dump "sine_graph.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
