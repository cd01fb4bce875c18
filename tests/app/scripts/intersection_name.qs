# Lists > Intersection on a new notebook holding only x: the message that says what the list
# commands take, and no conclusion is made.
menu 129 3
type "x"
menu 171 2
expect-dialog 803
expect-log "dialog 803 13382 The list commands work on lists"
choose-file intersection.vnb
menu 129 8
