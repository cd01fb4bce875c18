# With only a caret in a statement, Calculate and Simplify act on that statement; a
# manipulation that changes nothing says so, and a blank cannot be manipulated.
menu 129 3
menu 162 7
expect-dialog 803
expect-log "dialog 803 13243 A blank cannot be manipulated"
type "2+3"
menu 162 6
expect-no-dialog
choose-file calculated.vnb
menu 129 8
menu 129 3
type "y"
menu 162 7
expect-dialog 804
expect-log "dialog 804 13257 Simplify leaves the selection as it is"
choose-file unchanged.vnb
menu 129 8
