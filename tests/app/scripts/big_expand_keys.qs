# Expanding (x + y + z)^10 fully asks first. Escape declines, as Cancel does, and the power
# stays, and no alert then says there was nothing to change; Return presses the default
# button, Expand, and the power is multiplied out.
menu 129 3
type "(x+y+z)^10"
key Escape
alert-by-keys
menu 162 8
expect-dialog 819
key Escape
expect-log "dialog 819 end 0"
wait 1
expect-no-dialog
choose-file declined.vnb
menu 129 8
menu 162 8
expect-dialog 819
key Return
expect-log "dialog 819 end 1"
wait 5
choose-file expanded.vnb
menu 129 8
