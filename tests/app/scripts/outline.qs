# The outline commands from their menu items on the program's own start-up: Indent Right and
# Indent Left move a statement between rows, Collapse and Expand Selection and Collapse and
# Expand All set the collapsed flags; each stage is saved.
menu 129 3
type "a"
key Return
type "b"
key Return
type "c"
menu 136 6
menu 135 2
key Return
type "d"
menu 136 6
# d: under c, then inline with c, back under c, then after c at c's level.
menu 135 2
choose-file outline-indented.vnb
menu 129 8
menu 135 2
choose-file outline-inline.vnb
menu 129 8
menu 135 1
menu 135 1
choose-file outline-outdented.vnb
menu 129 8
menu 135 2
# The statement above (c, with d under it) collapses and expands.
key Up
menu 136 6
menu 135 5
choose-file outline-collapsed.vnb
menu 129 8
menu 135 3
choose-file outline-expanded.vnb
menu 129 8
menu 135 6
choose-file outline-collapsed-all.vnb
menu 129 8
menu 135 4
choose-file outline-expanded-all.vnb
menu 129 8
