# Started on a notebook, the program showed its splash and took it away before the notebook's
# window came to the front: by the first line of the script both are logged.
expect-log "splash shown"
expect-log "splash gone"
expect-window "typing.vnb"
