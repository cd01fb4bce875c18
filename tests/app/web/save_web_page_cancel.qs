# Save as Web Page over a page with other contents: the question is answered Cancel.
expect-window "web_page.vnb"
choose-file my-notes.vnp
dialog-text 2 "Again"
dialog-hit 8
dialog-hit 2
menu 138 16
wait 5
expect-dialog 848
expect-dialog 846
expect-no-dialog
