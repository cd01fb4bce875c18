# Two notebooks at one place, the second in front of the first: the statement selected and
# Simplify chosen in the one in back while it stays in back. Its picture is what it now holds
# (x+x = 2x), from the top of its content.
menu 129 3
type "x+x"
choose-file back.vnb
menu 129 8
menu 129 3
type "y+y"
choose-file front.vnb
menu 129 8
expect-window "front.vnb"
menu 136 6 in "back.vnb"
menu 162 7 in "back.vnb"
wait 30
dump "back.vnb" back.png
dump "front.vnb" front.png
choose-file back-simplified.vnb
menu 129 8 in "back.vnb"
