# Saving a changed notebook onto a full disk: a sentence names the file and the reason.
expect-window "notes.vnb"
type "x+1"
wait 5
menu 129 7
expect-dialog 803
expect-log "dialog 803 28"
expect-log "notes.vnb"
expect-log "could not be saved: the disk is full."
dialog-hit 3
