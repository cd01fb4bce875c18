# Text pasted from another program into a comment is typed as one line (its line feeds dropped,
# "é" typed as é) in one undoable step; Clear on a selected word deletes it.
menu 129 3
menu 145 2
type "Hi "
clipboard "text/plain;charset=utf-8" "ab\ncd\né"
menu 130 7
choose-file pasted.vnb
menu 129 8
menu 130 1
choose-file paste-undone.vnb
menu 129 8
menu 130 1
choose-file paste-redone.vnb
menu 129 8
key Left shift
key Left shift
key Left shift
key Left shift
key Left shift
menu 130 9
choose-file cleared.vnb
menu 129 8
