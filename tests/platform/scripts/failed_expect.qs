# The expected dialog never shows: the expectation fails and names its line.
wait 10
expect-dialog 805
expect-log "never reached"
