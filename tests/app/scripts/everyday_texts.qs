# Redraw Graphs Only on Request carries its check mark while graphs redraw only on request.
# Select Statement right after opening a notebook neither adds a statement nor marks the
# notebook changed: closing it asks nothing (a question the script does not answer fails it).
menu 129 3
expect-menu 180 2 unchecked
menu 180 2
expect-menu 180 2 checked
menu 180 2
expect-menu 180 2 unchecked
type "x"
choose-file opened.vnb
menu 129 8
menu 129 5
choose-file opened.vnb
menu 129 4
menu 136 6
menu 129 5
choose-file opened.vnb
menu 129 4
menu 136 6
choose-file selected.vnb
menu 129 8
