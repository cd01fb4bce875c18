# Started on a notebook, the program showed its splash and took it away as soon as the notebook's
# window had drawn its content, not after a wait: by the first line of the script both are logged.
expect-log "splash shown"
expect-log "splash closes as \"typing.vnb\" draws"
expect-log "splash gone"
expect-window "typing.vnb"
