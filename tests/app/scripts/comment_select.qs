# Selecting in a comment with Shift and the arrow keys, read back by Edit > Copy: a range that
# leaves its word keeps what it held, as one item of the text, also from a two-byte word into
# the word before it. Select All Within has no meaning in a comment's text: it changes nothing,
# and what is typed next goes in at the caret.
menu 129 3
menu 145 2
type "ab cd"
key Left shift
key Left shift
key Left shift
menu 130 4
clipboard-dump "text/plain;charset=utf-8" three-left.txt
key Left shift
menu 130 4
clipboard-dump "text/plain;charset=utf-8" four-left.txt
menu 145 2
type "ab中一文"
key Left shift
key Left shift
key Left shift
key Left shift
menu 130 4
clipboard-dump "text/plain;charset=utf-8" two-byte-left.txt
menu 145 2
type "xy"
menu 136 5
type "z"
choose-file selected.vnb
menu 129 8
