# Export Graph from its menu on a notebook with a graph of sin x and its two axes: the
# high-resolution EPS (item 2), and the picture file (item 4) at the screen's scale and at 4x,
# chosen beside the file's name.
expect-window "printing_graph.vnb"
choose-file graph-high.eps
menu 179 2
choose-file graph-1x.png
menu 179 4
choose-file graph-4x.png scale=4
menu 179 4
expect-no-dialog
# A VRML world of this 2-D graph would be an empty scene: the program says so in a sentence and
# asks for no file.
menu 179 3
wait 5
expect-log "dialog 803 13314"
