# Opens a notebook whose complex surface of y = x^2 has no saved colours and which saves its plot
# caches; once idle imaging has drawn the graph, the notebook is saved with the sheet's colours.
expect-log "oOpenFile "
expect-window "complex_surface.vnb"
wait 150
dump "complex_surface.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
