# The second copy of the program, opening the notebook the first one has open: it is told so,
# opens it all the same, and saves its own change without a question (nobody wrote the file
# since it read it).
expect-dialog 1032
expect-log "is already open in another Quantora window"
expect-window "notes.vnb"
type "y+2"
menu 129 7
expect-no-dialog
