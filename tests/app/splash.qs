# Started on a notebook, the program opened the notebook's window without a splash before it:
# the splash would only have flashed while start-up made the window.
expect-window "typing.vnb"
expect-no-log "splash shown"
