# Graph primitives from their menu: a 2-D graph (item 1) after the new notebook's statement, with
# the window declarations, both axes and both grids; an empty axis (item 11), which Undo removes
# again; a tag (item 12) with its blank text one level deeper; an empty surface (item 5) and an
# empty contour plot (item 7).
menu 129 3
menu 147 1
wait 5
menu 147 11
menu 130 1
menu 147 12
menu 147 5
menu 147 7
wait 2
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
