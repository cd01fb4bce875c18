# Opens the turned notebook saved by turn_surface.qs and dumps it once idle imaging drew it.
expect-log "oOpenFile "
expect-window "turned.vnb"
wait 30
dump "turned.vnb" reopened.png
