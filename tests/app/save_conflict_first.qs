# The first copy of the program: types into the notebook given on the command line, signals it
# is ready (ready.png) and waits while the second copy opens and saves the same notebook
# (go). Its Save then asks about the other's change: Cancel keeps the file as the other wrote
# it, Save As writes this copy's notebook under another name. Once the file of that name too
# has been changed by another writer (go2), Replace writes over it.
expect-window "notes.vnb"
type "x+1"
dump "notes.vnb" ready.png
wait-file go 999999999
dialog-hit 2
menu 129 7
expect-dialog 1031
dialog-hit 3
choose-file notes-a.vnb
menu 129 7
expect-dialog 1031
expect-window "notes-a.vnb"
dump "notes-a.vnb" saved-as.png
wait-file go2 999999999
type "+z"
dialog-hit 1
menu 129 7
expect-dialog 1031
expect-no-dialog
