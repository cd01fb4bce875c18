# A Complex Function Surface from the 3-D Graph menu of y = x^2: the graph-variable dialog comes
# with the complex plane's axes Re and Im chosen and is accepted; the graph defines x = Re + Im i
# and draws |y| over the plane, so its z range runs from 0 to |(3 + 3i)^2| = 18.
menu 129 3
type "y=x^2"
menu 136 6
menu 176 10
expect-dialog 853
expect-log "dialog 853 list 7 6 0"
expect-log "dialog 853 list 10 6 0"
dialog-hit 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
