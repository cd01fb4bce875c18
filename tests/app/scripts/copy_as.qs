# Edit > Copy As: Plain Text puts the statement as a person types it, Typed Math the program's
# own record text of it, Image its picture. None of them moves the selection or changes the
# notebook: Plain Text copied again at the end reads the same statement.
menu 129 3
type "x^2+1=y"
key Escape
menu 131 1
clipboard-dump "text/plain;charset=utf-8" plain.txt
menu 131 2
clipboard-dump "text/plain;charset=utf-8" typed.txt
menu 131 5
clipboard-dump image/png image.png
menu 131 1
clipboard-dump "text/plain;charset=utf-8" plain-again.txt
# Its key, Shift+Alt+C, copies the same text.
clipboard-put "text/plain;charset=utf-8" /dev/null
key c alt shift
clipboard-dump "text/plain;charset=utf-8" plain-key.txt
choose-file copied.vnb
menu 129 8
