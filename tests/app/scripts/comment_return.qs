# In a new comment, "ab", Shift-Return, "cd": the text becomes a pile of two ruled lines and "cd"
# is typed at the start of the second; Undo takes the typing back. Shift-Return at the very start
# of a new comment's text gives an empty first line.
menu 129 3
menu 145 2
type "ab"
key Return shift
type "cd"
choose-file ruled.vnb
menu 129 8
menu 130 1
choose-file ruled-undone.vnb
menu 129 8
menu 129 3
menu 145 2
key Return shift
type "ef"
choose-file ruled-empty-first.vnb
menu 129 8
