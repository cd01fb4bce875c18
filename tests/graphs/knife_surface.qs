# Opens the notebook with the saddle surface, arms the knife with the tool button at the top of
# the frame's right edge and drags it over a block of cells on the right wing; the graph's
# ranges become that block's box, idle imaging draws the cut surface, which is dumped, and the
# notebook is saved under another name.
expect-log "oOpenFile "
expect-window "surface_main.vnb"
wait 30
down 319 109
up 319 109
down 230 230
move 245 215
move 260 200
up 260 200
wait 30
dump "surface_main.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
