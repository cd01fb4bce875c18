# Start-up runs its steps in order, the loop turns, a menu command that is not built yet shows
# its error and the script goes on; the end quits.
expect-log "mInitGraphics:at start"
expect-log "InitEngine:at start"
expect-log "loop:at start"
expect-log "oOpenFile (none)"
# The launch showed the Open dialog, which the script cancels.
expect-no-dialog
wait 30
menu 129 2
expect-dialog 803
expect-log "genMenu 129 2"
key Escape
type "ab"
suspend
resume
expect-no-dialog
menu -16490 1
expect-dialog 803
expect-log "genMenu -16490 1"
