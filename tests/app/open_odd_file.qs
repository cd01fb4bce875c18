# Launched with /dev/zero: a device is refused at once, with a sentence that names it.
expect-log "dialog 803 13344"
expect-log "zero"
expect-log "is not a notebook file: folders, devices and pipes cannot be opened."
