# A graph picture from another program (a PNG whose PostScript chunk holds the graph's
# PostScript) pasted as a picture comment, saved, closed, reopened, then printed to a PostScript
# file. The checks are graph_picture_test.py's.
menu 129 3
clipboard-put image/png graph.png
menu 130 7
choose-file pasted.vnb
menu 129 8
menu 129 5
wait 2
choose-file pasted.vnb
menu 129 4
wait 5
dump "pasted.vnb" window.png
choose-file again.vnb
menu 129 8
choose-file out.ps
menu 129 13
expect-no-dialog
