# The program's own start-up with the document hooks, launched with a notebook: the launch
# opens it, a key types into it, and closing its window asks about the change; the script
# answers Don't Save.
expect-log "oStart"
expect-log "oOpenFile "
expect-window "typing.vnb"
expect-no-dialog
type "x"
wait 5
dialog-hit 3
close "typing.vnb"
expect-log "dialog 802 0"
