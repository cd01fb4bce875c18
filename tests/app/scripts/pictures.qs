# Pictures on the program's own start-up: the statement x^2+1 selected and copied as a picture
# (PNG and RTF on the clipboard), pasted as a picture comment, saved, closed, reopened and saved
# again; another program's palette PNG pasted; a cut-off PNG pasted shows error 13155 and changes
# nothing. The checks are pictures_test.py's.
menu 129 3
type "x^2+1"
menu 136 6
menu 130 5
clipboard-dump image/png copied.png
clipboard-dump text/rtf copied.rtf
menu 130 7
choose-file pictures.vnb
menu 129 8
dump "pictures.vnb" typed.png
menu 129 5
wait 2
choose-file pictures.vnb
menu 129 4
wait 5
dump "pictures.vnb" reopened.png
choose-file pictures-again.vnb
menu 129 8
clipboard-put image/png palette.png
menu 130 7
choose-file palette.vnb
menu 129 8
clipboard-put image/png cut.png
menu 130 7
expect-dialog 803
choose-file after-bad.vnb
menu 129 8
# A double click on the pasted palette picture sends it to the desktop's application for PNG,
# which saves an edit of it there; in idle time the picture takes the edit.
edit-opened edited.png
click 35 84
click 35 84
expect-log "open "
wait 70
choose-file edited.vnb
menu 129 8
