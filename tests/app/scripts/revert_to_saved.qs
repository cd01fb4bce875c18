# Revert to Saved: an untitled notebook and one as it was saved say why there is nothing to go
# back to; after a change, Revert reads the file again into a window at the same place under the
# same title, and the question's Cancel keeps a change.
menu 129 3
menu 129 10
expect-log "dialog 804 13471 “Untitled 1.vnb” has not been saved yet"
type "x+x"
choose-file saved.vnb
menu 129 8
menu 129 10
expect-log "dialog 804 13472 “saved.vnb” is as it was last saved"
menu 136 6
type "y"
menu 129 10
expect-dialog 845
expect-window "saved.vnb"
choose-file reverted.vnb
menu 129 8
menu 136 6
type "w"
dialog-hit 2
menu 129 10
expect-dialog 845
choose-file kept.vnb
menu 129 8
