# A notebook made by picture_budget_test.py (pasted.vnb) opened, its window dumped, and saved
# under another name (reopened.vnb); that file is closed, opened again and saved once more
# (again.vnb): a picture opens, draws and is written back unchanged, and what was written opens
# and is written the same again. One start-up serves both opens, and the run's peak memory
# covers both.
choose-file pasted.vnb
menu 129 4
wait 5
dump "pasted.vnb" reopened.png
choose-file reopened.vnb
menu 129 8
menu 129 5
wait 2
choose-file reopened.vnb
menu 129 4
wait 5
choose-file again.vnb
menu 129 8
