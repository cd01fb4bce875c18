# The paragraph ruler, shown from its menu item over a new comment "ab" (paragraph left edge at
# x 32, ruler top at y 62, 16 units to 16 points): the centre-tab button's icon dragged and
# dropped with its middle at 100 points adds a centre stop between those at 72 and 144; the stop
# at 72 dragged down off the scale is removed; the right-justification button; a left stop
# dragged from its button to 200 points makes the paragraph left-justified again; the right
# margin dragged past the left edge leaves a 36-point column. Saved, closed, reopened and saved
# again, the file is the same byte for byte.
menu 129 3
menu 145 2
type "ab"
menu 138 11
down 86 88
move 110 77
up 132 77
choose-file ruler-tab.vnb
menu 129 8
down 104 80
move 104 102
up 104 122
choose-file ruler-off.vnb
menu 129 8
click 326 88
choose-file ruler-right.vnb
menu 129 8
down 62 88
move 150 77
up 232 77
choose-file ruler-new.vnb
menu 129 8
down 517 72
move 200 72
up 5 72
choose-file ruler.vnb
menu 129 8
menu 129 5
wait 2
choose-file ruler.vnb
menu 129 4
wait 5
choose-file ruler-again.vnb
menu 129 8
