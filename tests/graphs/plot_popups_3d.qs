# Opens a 3-D graph showing its details, with a surface and a contour: the contour's sheet
# resolution pop-up and a context press on its levels pop-up, then the surface's colouring
# pop-up, are chosen anew; the graph is imaged again, dumped and saved.
expect-log "oOpenFile "
expect-window "plot_popups_3d.vnb"
wait 30
popup 219 5
click 170 566
expect-popup 219
popup 217 1
right-click 246 545
expect-popup 217
popup 206 2
click 90 485
expect-popup 206
wait 30
dump "plot_popups_3d.vnb" graph-dump.png
choose-file saved-graph.vnb
menu 129 8
