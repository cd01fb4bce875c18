# Redraw All Graphs is offered while a graph lacks its picture: with graphs redrawn only on
# request, a new graph waits for it; Redraw All draws it, which changes no statement, and is
# greyed then; Clarify drops the picture and offers it again.
answer 802 3
menu 129 3
menu 180 2
expect-menu 180 2 checked
type "y=x^2"
menu 136 6
expect-menu 180 1 disabled
menu 175 1
wait 5
expect-menu 180 1 enabled
menu 180 1
wait 5
expect-menu 180 1 disabled
menu 138 1
wait 5
expect-menu 180 1 enabled
