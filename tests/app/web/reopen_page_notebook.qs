# The notebook saved beside the page opens again and saves under another name.
expect-window "mynotes.vnp"
choose-file reopened.vnb
menu 129 8
wait 5
expect-no-dialog
