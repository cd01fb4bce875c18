# New Page Break selects the page break it inserts, so Clear right after it takes the page break
# out again; Undo puts it back.
menu 129 3
type "x"
menu 136 6
menu 145 9
wait 1
choose-file inserted.vnb
menu 129 8
menu 130 9
choose-file cleared.vnb
menu 129 8
menu 130 1
choose-file undone.vnb
menu 129 8
wait 2
