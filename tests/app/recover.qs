# The start after a kill offers the recovery copy; Open (the script's default answer) shows the
# notebook with the typed statement under its own name, and Save writes it there.
expect-dialog 806
expect-no-dialog
expect-log "dialog 806 0 A recovery copy of"
expect-window "notes.vnb"
dump "notes.vnb" recovered.png
menu 129 7
