# Menu items enabled only when they can act on what is in front, and a sentence from the items
# that stay enabled when they find nothing to act on.
answer any cancel
answer 802 3
# No notebook open: the start window's menus offer what needs none.
expect-menu 144 0 disabled
expect-menu 130 7 disabled
expect-menu 130 13 disabled
expect-menu 129 3 enabled
expect-menu 129 4 enabled
expect-menu 181 1 enabled
menu 129 3
expect-menu 144 0 enabled
expect-menu 130 7 enabled
type "x+2"
menu 136 2
# Nothing animates, no graph waits to be drawn, no comment is in front; the character set has no
# variant pi.
expect-menu 174 6 disabled
expect-menu 180 1 disabled
expect-menu 134 1 disabled
expect-menu 134 19 disabled
expect-menu 133 19 disabled
expect-menu 148 18 disabled
expect-menu 148 14 enabled
# Paste with nothing on the clipboard says so.
menu 130 7
expect-log "dialog 804 13347 The clipboard holds nothing that can be pasted"
expect-dialog 804
# Collapse Selection on the 2 collapses it (drawn as dots) and is greyed then; Expand Selection
# brings it back and is greyed in turn.
expect-menu 135 3 disabled
menu 135 5
expect-no-dialog
expect-menu 135 5 disabled
expect-menu 135 3 enabled
menu 135 3
expect-no-dialog
expect-menu 135 3 disabled
expect-menu 135 5 enabled
# A leaf has no part inside it: Select In and Select First are greyed; Home, Select First's key,
# stays silent. Select Next on the 2 of x+2 goes round to x; on the whole x+2, Select First goes
# in to x and Select Next on to the 2.
expect-menu 136 1 disabled
expect-menu 136 3 disabled
expect-menu 136 4 enabled
key Home
expect-no-dialog
menu 136 2
expect-menu 136 1 enabled
expect-menu 136 3 enabled
menu 136 3
menu 136 4
expect-no-dialog
# A mark goes on a name, not on a number.
menu 152 5
expect-log "dialog 804 13352 “Hat” changed nothing"
expect-dialog 804
# On the name x it goes on.
menu 136 2
menu 136 3
expect-no-dialog
menu 152 5
expect-no-dialog
# A comment being typed in: its background colours are offered; with only its caret there is
# nothing to copy.
menu 145 2
type "Hi"
expect-menu 134 1 enabled
expect-menu 134 19 enabled
expect-menu 130 4 disabled
