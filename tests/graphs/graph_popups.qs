# Opens a graph of sin x showing its details: the curve's colour pop-up is set to Blue and the
# scales pop-up to Equal Units; the graph is imaged again, dumped and saved.
expect-log "oOpenFile "
expect-window "sine_graph_details.vnb"
wait 30
popup 228 12
click 328 381
expect-popup 228
popup 202 2
click 193 333
expect-popup 202
wait 30
dump "sine_graph_details.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
