# A page name that is only an ending names no files: it is refused and nothing is written.
menu 129 3
type "x=1"
choose-file refused/.vnp
dialog-hit 8
menu 138 16
wait 5
expect-dialog 848
expect-log "dialog 803 13335"
# Closing: Don't Save.
dialog-hit 3
