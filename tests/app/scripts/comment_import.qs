# Mathematics into comments on the program's own start-up. Copy as Expression of the part x^2+1
# of an assumption, pasted into a new comment, arrives as x with a superscript 2, a blank, "+",
# a blank and 1, and reads back the same after closing and reopening. Text that looks like
# typed mathematics arrives converted; a box-form cell arrives as a ruled matrix; a damaged cell
# shows the damaged-data alert and changes nothing; the Limit item inserts a limit template. A
# picture offered as image/x-pict holding an equation-editor equation is read into the comment
# after the information alert; a damaged one shows its alert and changes nothing.
menu 129 3
type "x^2+1=y"
menu 136 6
menu 136 1
menu 136 3
menu 130 6
menu 145 2
menu 130 7
choose-file copied.vnb
menu 129 8
dump "copied.vnb" copied.png
menu 129 5
wait 2
choose-file copied.vnb
menu 129 4
wait 5
choose-file copied-again.vnb
menu 129 8
menu 129 3
menu 145 2
clipboard "text/plain;charset=utf-8" "x^2+(y-1)"
menu 130 7
type " "
clipboard "text/plain;charset=utf-8" "Cell[BoxData[FractionBox[\"1\", \"2\"]], \"Input\"]"
menu 130 7
choose-file pasted.vnb
menu 129 8
dump "pasted.vnb" pasted.png
clipboard "text/plain;charset=utf-8" "Cell[BoxData[FractionBox[\"1\", "
menu 130 7
expect-dialog 803
expect-log "dialog 803 13136"
dialog-hit 1
choose-file damaged.vnb
menu 129 8
menu 155 1
choose-file limit.vnb
menu 129 8
clipboard "image/x-pict" "\x11\x01\x00\xA1\x00\x64\x00\x0EMATH\x00\x01\x01\x02\x83a\x02\x83b\x00\xFF"
menu 130 7
expect-dialog 804
expect-log "dialog 804 13163"
dialog-hit 1
choose-file equation.vnb
menu 129 8
clipboard "image/x-pict" "\x00\xA1\x00\x64\x00\x0DMATH\x00\x01\x01\x03\x13\x00\x00\x00\x00"
menu 130 7
expect-dialog 804
dialog-hit 1
expect-dialog 803
expect-log "dialog 803 13164"
dialog-hit 1
choose-file equation-damaged.vnb
menu 129 8
