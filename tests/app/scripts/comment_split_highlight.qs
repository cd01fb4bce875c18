# New Text splits a comment at the caret: the second part, still edited, moves down a line, and
# a range selected in it afterwards is highlighted on its own line.
menu 129 3
menu 145 2
type "xy"
menu 145 2
type "ab cd"
key Left shift
key Left shift
key Left shift
dump "Untitled 1.vnb" split.png
choose-file split.vnb
menu 129 8
