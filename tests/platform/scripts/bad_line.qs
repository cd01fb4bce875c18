# A malformed line stops the run before any event.
menu 129 2
expect-log "never reached"
click 10 ten
