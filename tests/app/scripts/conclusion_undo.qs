# Clear inside a conclusion, then Undo: the notebook is as it was (no edited copy is left
# behind) and what came back is selected, so Select Statement and Cut act on the conclusion;
# Undo of the Cut brings it back as the conclusion it was.
menu 129 3
type "2+3"
menu 162 6
choose-file before.vnb
menu 129 8
menu 130 9
choose-file cleared.vnb
menu 129 8
menu 130 1
choose-file clear-undone.vnb
menu 129 8
menu 136 6
menu 130 3
choose-file cut.vnb
menu 129 8
menu 130 1
choose-file cut-undone.vnb
menu 129 8
