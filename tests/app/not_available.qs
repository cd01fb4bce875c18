# Commands reached by a command code are built: Animate in a new notebook answers with its own
# error (no graph), not with "not available".
menu 129 3
menu 174 5
expect-log "dialog 803 13311 There is no animated graph here"
