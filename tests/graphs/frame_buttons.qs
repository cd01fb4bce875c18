# Opens the graph of sin x: the upper half of the resolution button makes the plots finer (5 to 6),
# the details button shows the ranges and plots below the frame, and the resize corner dragged
# 64 right and 48 down makes the frame larger; the notebook is saved as saved.vnb.
expect-log "oOpenFile "
expect-window "sine_graph.vnb"
wait 30
down 351 157
up 351 157
wait 10
down 351 190
up 351 190
wait 10
down 355 250
move 380 270
move 419 298
up 419 298
wait 30
choose-file saved.vnb
menu 129 8
