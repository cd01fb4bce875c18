# Another program's PNG (paste.png, written by picture_budget_test.py) pasted into a new
# comment after its text; the notebook is saved whatever happened. A picture over the pixel
# budget is refused with message 13157 before it is decoded. The saved notebook is then closed,
# opened again, its window dumped and saved under another name, in the same run: the run's peak
# memory covers taking the picture in both ways, and one start-up serves both.
menu 129 3
menu 145 2
type "Hi"
clipboard-put image/png paste.png
menu 130 7
choose-file pasted.vnb
menu 129 8
menu 129 5
wait 2
choose-file pasted.vnb
menu 129 4
wait 5
dump "pasted.vnb" reopened.png
choose-file reopened.vnb
menu 129 8
