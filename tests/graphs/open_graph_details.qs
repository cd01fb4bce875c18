# Opens a notebook whose graph shows its animation sentence and its details (the range
# sentences and the plot rows below the frame), dumps the window and saves it under another
# name.
expect-log "oOpenFile "
expect-window "sine_graph_details.vnb"
wait 30
dump "sine_graph_details.vnb" details-dump.png
choose-file saved-graph.vnb
menu 129 8
