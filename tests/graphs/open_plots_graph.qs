# Opens a notebook that holds a graph with a grid, a scatter plot, a vector and a tag, lets idle imaging draw it, dumps
# the window and saves the notebook under another name.
expect-log "oOpenFile "
expect-window "plots_graph.vnb"
wait 30
dump "plots_graph.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
