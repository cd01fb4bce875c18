# Edit > Copy As > Web Page Text puts the selection on the clipboard as page markup: a selected
# part as a paragraph, every statement as a paragraph of its typed text (page characters
# escaped), a comment as the page shows it. Not the embedding tag, and nothing is asked about
# the notebook's file name; the notebook is not changed.
menu 129 3
type "x<y+1"
menu 136 2
menu 136 2
menu 131 4
clipboard-dump "text/plain;charset=utf-8" part.txt
menu 145 2
type "Tom & <b>Jerry</b>"
menu 136 7
menu 131 4
clipboard-dump "text/plain;charset=utf-8" statements.txt
expect-no-dialog
choose-file copied.vnb
menu 129 8
