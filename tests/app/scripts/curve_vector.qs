# Curve with a whole statement holding a vector: no curve of y over x has a vector for its value,
# so the command is refused with a sentence that says how a vector is graphed, and no graph is
# made (before, an empty graph showed an error in place of a curve).
menu 129 3
type "(cos(t),sin(t))"
menu 136 6
menu 175 1
expect-dialog 813
dialog-hit 1
wait 2
expect-dialog 803
expect-log "dialog 803 13426"
wait 2
expect-no-dialog
choose-file vector.vnb
menu 129 8
wait 2
