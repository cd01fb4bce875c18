# New Variable, Independent Variable and New Case (its key, Ctrl+Alt+T) on the program's own
# start-up, and a name nobody declared, asked about when Simplify compiles it (OK declares it).
# New Case with an assumption selected pulls it into a case; the notebook is saved, then Undo
# takes the case back and it is saved again.
menu 129 3
menu 145 4
type "s"
menu 145 5
type "s"
menu 145 1
type "u+u"
menu 136 6
menu 162 7
expect-dialog 813
expect-log "dialog 813 widget 3 u"
dialog-hit 1
wait 2
menu 145 1
type "s=1"
key t ctrl alt
wait 2
choose-file made.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
