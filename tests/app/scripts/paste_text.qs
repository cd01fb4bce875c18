# Another program's text pasted with a statement selected becomes the statement after it.
menu 129 3
type "y"
menu 136 6
clipboard "text/plain;charset=utf-8" "x+2"
menu 130 7
choose-file pasted.vnb
menu 129 8
