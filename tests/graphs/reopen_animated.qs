# Opens the notebook saved with its animated graph: it reads back without complaint.
expect-log "oOpenFile "
wait 60
dump "saved.vnb" reopened.png
