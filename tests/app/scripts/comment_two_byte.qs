# Characters outside the program's character set typed into a comment become two-byte words:
# typed, saved, reopened and saved again, the text is the same byte for byte. Text pasted from
# another program into a new comment keeps its two-byte characters; Undo takes the paste back.
menu 129 3
menu 145 2
type "ab中一文"
choose-file typed.vnb
menu 129 8
menu 129 5
wait 2
choose-file typed.vnb
menu 129 4
wait 5
choose-file typed-again.vnb
menu 129 8
menu 145 2
clipboard "text/plain;charset=utf-8" " x字y"
menu 130 7
choose-file pasted.vnb
menu 129 8
menu 130 1
choose-file paste-undone.vnb
menu 129 8
# Mathematics around a character of another script is pasted as text: a statement could not
# hold the character.
menu 129 3
menu 145 2
clipboard "text/plain;charset=utf-8" "x^2+(y-1) 字"
menu 130 7
choose-file pasted-math.vnb
menu 129 8
# Copied from the comment, the plain text on the clipboard is UTF-8 with the characters as
# themselves.
menu 129 3
menu 145 2
type "ab中一文"
key Left shift
key Left shift
key Left shift
menu 130 4
clipboard-dump "text/plain;charset=utf-8" copied.txt
choose-file copied.vnb
menu 129 8
