# The notebook saved beside the page opens again and saves under another name.
expect-window "my-notes.vnp"
choose-file reopened.vnb
menu 129 8
wait 5
expect-no-dialog
