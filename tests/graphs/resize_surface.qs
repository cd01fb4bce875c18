# Opens the saddle surface (a 3-D graph in a 320 by 320 frame), drags the frame's resize corner
# 240 to the right, lets idle imaging draw it again, dumps the window and saves the notebook.
# The checks are resize_surface_test.py's.
expect-log "oOpenFile "
expect-window "surface_main.vnb"
wait 30
down 324 412
move 400 412
move 564 412
up 564 412
wait 30
dump "surface_main.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
expect-no-dialog
