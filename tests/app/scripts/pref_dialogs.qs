# The preference items of the File, Notebook, Calculus and Graph menus open their dialogs and
# what is confirmed is saved with the notebook; Cancel changes nothing.
menu 129 3
# Print Preferences: the page header.
menu 129 14
expect-dialog 840
dialog-text 3 "Page ?p of ?n"
dialog-hit 1
# Comments: 5 cm wide, centimetres, the ruler shown.
menu 138 8
expect-dialog 837
dialog-hit 6
dialog-text 3 "5"
dialog-hit 11
dialog-hit 13
# Show Steps: switched off, and its check mark follows.
menu 138 10
expect-menu 138 10 unchecked
# Arbitrary Constants: integers named m, and the next constant numbered 7.
menu 173 5
expect-dialog 838
dialog-row 4 1
dialog-text 6 "7"
dialog-hit 1
# Numeric Integration: a first tolerance of 1e-6 (the others follow it).
menu 173 6
expect-dialog 841
dialog-type 6 "1e-06"
dialog-hit 1
# New Graph Preferences: axes through zero.
menu 180 3
expect-dialog 834
dialog-hit 6
dialog-hit 1
# Graph Saving: points kept in the file and in copied text.
menu 180 4
expect-dialog 835
popup 245 3
dialog-click 8
dialog-hit 1
# Graph Settings: pictures at high resolution; a second visit cancelled changes nothing.
menu 180 5
expect-dialog 836
dialog-hit 5
dialog-hit 1
menu 180 5
expect-dialog 836
dialog-hit 5
dialog-hit 2
choose-file prefs.vnb
menu 129 8
