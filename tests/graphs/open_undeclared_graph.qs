# Opens a notebook whose graph of cos x comes without any declaration, lets idle imaging draw
# it and dumps the window.
expect-log "oOpenFile "
expect-window "cos_graph_undeclared.vnb"
wait 30
dump "cos_graph_undeclared.vnb" graph-dump.png
