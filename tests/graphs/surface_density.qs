# Opens a notebook holding a graph with surfaces or contours, lets idle imaging draw it, dumps
# the window and saves the notebook under another name.
expect-log "oOpenFile "
expect-window "surface_density.vnb"
wait 30
dump "surface_density.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
