# The start after a kill offers the recovery copy of the notebook whose name holds a line feed
# by its whole name; Open shows it under that name, and Save writes it there, not over the file
# named by the part before the line feed.
expect-dialog 806
expect-log "A recovery copy of “notes\nx.vnb”"
expect-window "notes\nx.vnb"
menu 129 7
expect-no-dialog
