# A Linear graph of y = sin(x), then Add Tag twice: the tag-text dialog offers "abcd"; the first
# time the text becomes "Sine wave" and OK adds the title over the top centre of the window, the
# second time Cancel adds nothing.
menu 129 3
type "y=sin(x)"
menu 136 6
menu 175 1
wait 30
menu 175 27
expect-dialog 850
expect-log "dialog 850 item 5 abcd"
dialog-text 5 "Sine wave"
dialog-hit 1
wait 30
menu 175 27
expect-dialog 850
dialog-hit 2
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
