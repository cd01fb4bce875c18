# Save as Web Page from its menu item on a notebook opened at launch (a comment, a graph, two
# statements), after a comment typed with markup and a two-byte word in it: the Save dialog
# takes the page's name, the web-page dialog its title and paragraph.
expect-window "web_page.vnb"
menu 145 2
type "Hi <script>alert(1)</script> & bye ab中一文"
choose-file my-notes.vnp
dialog-text 2 "A&B <x>"
dialog-text 5 "Some text é"
dialog-hit 8
menu 138 16
wait 5
expect-dialog 848
expect-no-dialog
# Web Page Text copies the selection's markup: it asks nothing about the notebook's file name.
menu 131 4
wait 5
expect-no-dialog
