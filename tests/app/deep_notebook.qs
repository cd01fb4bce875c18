# A notebook whose one statement is nested far too deeply (deep_notebooks_test.sh makes it): it
# opens with one message, a new statement is typed below it and simplified, the window is
# drawn, the notebook saved and closed, and no other message comes.
expect-window "deep.vnb"
expect-dialog 803
type "y=1+1"
menu 136 6
menu 162 7
wait 2
dump "deep.vnb" deep.png
menu 129 7
wait 2
close "deep.vnb"
expect-no-dialog
