# The matrix menu's 2 by 3 item puts a matrix of placeholders into a comment with the first one
# selected; "uv" typed over it, Left, then Ctrl-Tab (New Column) puts "v" into a new second column
# and selects it (2 by 4); the index key (dialog answered: across then down, from 1) numbers it 2.
# Saved, closed, reopened and saved again, the file is the same byte for byte.
menu 129 3
menu 145 2
type "M"
menu 158 7
type "uv"
key Left
key Tab ctrl
choose-file matrix-tab.vnb
menu 129 8
dialog-click 5
dialog-hit 1
key i ctrl alt shift
expect-dialog 812
choose-file matrix.vnb
menu 129 8
menu 129 5
wait 2
choose-file matrix.vnb
menu 129 4
wait 5
choose-file matrix-again.vnb
menu 129 8
