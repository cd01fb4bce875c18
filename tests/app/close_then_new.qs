# Closing the only notebook window and making a new notebook: the new one measures and types
# through its own window, not the closed one's.
menu 129 3
expect-window "Untitled 1.vnb"
type "x"
wait 5
dialog-hit 3
menu 129 5
expect-log "dialog 802 0"
menu 129 3
expect-window "Untitled 2.vnb"
type "y+1"
wait 5
dialog-hit 3
