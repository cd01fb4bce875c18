# The palette belongs to the notebooks. It opens with the first notebook beside it, clear of its
# title bar (the notebook's right edge is at 640, its top at 60); a second notebook steps down and
# right of the first and takes the palette beside it; with no notebook open the palette is hidden,
# and it shows again with the next notebook. Maximized, that notebook leaves no room beside it;
# when it makes room for the palette (another set of buttons is chosen), its top goes below the
# palette and the palette stays above it, clear of its bars and of its content.
menu 129 3
expect-window "Palettes — Quantora"
expect-log "floating window \"Palettes — Quantora\" placed at 640,60 clear of \"Untitled 1.vnb\""
menu 129 3
expect-log "placed at 664,84 clear of \"Untitled 2.vnb\""
menu 129 5
menu 129 5
expect-log "floating windows hidden: no notebook is open"
menu 129 3
expect-log "floating windows shown: a notebook is open"
# Choosing buttons is a change of the notebook, not to be saved.
answer 802 3
resize "Untitled 3.vnb"
menu 140 2
expect-log "placed at 0,43 clear of \"Untitled 3.vnb\""
