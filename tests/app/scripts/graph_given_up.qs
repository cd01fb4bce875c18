# Parametric Curve on x = cos(t) alone: y has no value, so no graph can be drawn. The command
# says so, naming y, and leaves the notebook as it was: no graph, and x = cos(t) is not made a
# definition. Undo then has nothing of it to take back.
answer 813 1
answer 852 1
menu 129 3
type "x=cos(t)"
menu 136 6
menu 175 15
wait 5
expect-log "dialog 803 13427 The graph cannot be drawn: y has no value"
choose-file refused.vnb
menu 129 8
menu 130 1
wait 2
expect-log "dialog 804 13257"
# With y = sin(t) selected too the curve is drawn; Undo takes back the graph and both
# definitions, and Redo puts them back.
menu 145 1
type "y=sin(t)"
menu 136 7
menu 175 15
wait 5
choose-file made.vnb
menu 129 8
menu 130 1
wait 2
choose-file undone.vnb
menu 129 8
menu 130 1
wait 2
choose-file redone.vnb
menu 129 8
