# Animate steps a variable the graph does not plot: y = x^2 - 2 has none (a sentence, and the
# graph keeps drawing the parabola), y = c x^2 animates c (drawing it before says that c has no
# value).
menu 129 3
type "y=x^2-2"
menu 136 6
menu 175 1
wait 20
menu 174 5
expect-dialog 803
expect-log "dialog 803 13462 This statement has no variable to animate"
wait 5
choose-file plain.vnb
menu 129 8
menu 145 1
type "y=c*x^2"
menu 136 6
menu 175 1
expect-dialog 803
expect-log "dialog 803 13248 This variable has no value to calculate with"
wait 20
menu 174 5
wait 30
expect-no-dialog
menu 174 6
wait 5
choose-file parameter.vnb
menu 129 8
