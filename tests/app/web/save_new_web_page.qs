# A new notebook with one statement saved as a web page: its leading comment comes through the
# text templates, the statement as typed.
menu 129 3
type "x=1"
choose-file new/mynotes.vnp
dialog-text 2 "New"
dialog-hit 8
menu 138 16
wait 5
expect-dialog 848
expect-no-dialog
