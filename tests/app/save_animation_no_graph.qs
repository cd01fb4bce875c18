# Save Animation in a new notebook: no graph animates, so each item says so and asks for no file.
menu 129 3
menu 178 1
expect-log "dialog 803 13311 There is no animated graph here"
menu 178 2
expect-log "dialog 803 13311 There is no animated graph here"
menu 178 3
expect-log "dialog 803 13311 There is no animated graph here"
