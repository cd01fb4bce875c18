# Start-up fills the engine before the notebook layer starts; the end of the script quits.
expect-log "InitEngine:at start"
