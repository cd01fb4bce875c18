# The scan of the statements (Control+Command+Option+Shift+2) flashes each for a second; a press
# during the first flash ends the scan with that statement, the leading comment, selected (a
# Shift press beside the statements keeps the selection).
menu 129 3
type "a+1"
key Return
type "b+1"
key 2 shift alt ctrl super
down 400 300 shift
dump "Untitled 1.vnb" scanned.png
choose-file scanned.vnb
menu 129 8
