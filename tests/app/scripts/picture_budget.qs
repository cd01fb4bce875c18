# Another program's PNG (paste.png, written by picture_budget_test.py) pasted into a new
# comment after its text; the notebook is saved whatever happened. A picture over the pixel
# budget is refused with message 13157 before it is decoded.
menu 129 3
menu 145 2
type "Hi"
clipboard-put image/png paste.png
menu 130 7
choose-file pasted.vnb
menu 129 8
