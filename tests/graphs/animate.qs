# Opens the graph of sin(x + t) animated over t, starts it with Animate, dumps two frames a
# second apart, stops it with a press inside its frame and dumps twice more (the graph rests);
# then saves the animation as a GIF, a PNG sequence and an MNG movie, and exports the graph as
# EPS and as high-resolution EPS; a 3-D scene of it is refused in a sentence.
expect-log "oOpenFile "
expect-window "animated_sine.vnb"
wait 30
menu 174 5
wait 60
dump "animated_sine.vnb" frame-a.png
wait 60
dump "animated_sine.vnb" frame-b.png
click 200 190
wait 60
dump "animated_sine.vnb" rest-a.png
wait 60
dump "animated_sine.vnb" rest-b.png
choose-file animation.gif
menu 178 1
choose-file sequence.png
menu 178 2
choose-file movie.mng
menu 178 3
choose-file graph.eps
menu 179 1
choose-file graph-high.eps
menu 179 2
# A VRML world of this 2-D graph would be an empty scene: the program says so in a sentence and
# asks for no file.
menu 179 3
wait 5
expect-log "dialog 803 13314"
choose-file saved.vnb
menu 129 8
