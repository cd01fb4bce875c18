# Start-up runs its steps in order, the loop turns, a menu command that is not built yet shows
# its error and the script goes on; the end quits.
expect-log "mInitGraphics:at start"
expect-log "InitEngine:at start"
expect-log "loop:at start"
expect-log "oOpenFile (none)"
# The launch showed the Open dialog, which the script cancels.
expect-no-dialog
wait 30
# A separator of the File menu does nothing.
menu 129 2
expect-no-dialog
# The starter-library download as shipped: no archive is published, so the dialog says the
# library is not available; Escape closes it.
menu 181 1
expect-dialog 1050
expect-log "download No starter library is set up: put its address and SHA-256 in ~/.config/Quantora/starter-library (lines address=https://… and sha256=…)."
key Escape
type "ab"
suspend
resume
expect-no-dialog
# Ctrl+R chooses Square Root, whose code the notebook takes; without a notebook nothing happens.
key r ctrl
expect-no-dialog
# The Help menu's first item opens the users' library help page, also without a notebook.
menu -16490 1
expect-log "/Quantora/askzoral/userslib/index.html"
expect-no-dialog
