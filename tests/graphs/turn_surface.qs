# Opens the notebook with the saddle surface, dumps it, then drags across the plot area (a
# globe turn; the pointer rests before the release, so the graph does not spin); idle imaging
# draws the turned graph, which is dumped, and the notebook is saved under another name.
expect-log "oOpenFile "
expect-window "surface_main.vnb"
wait 30
dump "surface_main.vnb" before.png
down 100 250
move 110 250
move 150 245
move 200 240
move 200 240
up 200 240
wait 30
dump "surface_main.vnb" graph-dump.png
choose-file turned.vnb
menu 129 8
