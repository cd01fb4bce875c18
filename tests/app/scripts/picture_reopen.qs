# The notebook picture_budget.qs saved (pasted.vnb) opened again, its window dumped, and saved
# under another name: a picture that was taken in opens, draws and is written back unchanged.
choose-file pasted.vnb
menu 129 4
wait 5
dump "pasted.vnb" reopened.png
choose-file reopened.vnb
menu 129 8
