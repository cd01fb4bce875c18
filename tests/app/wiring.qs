# The wiring check reads the program's state once start-up has ended; the end of the script quits.
expect-log "oStart"
