# A command that is not built, reached other than through its (disabled) menu item, says so on
# screen by the item chosen when several items share it, not by the first that runs it.
menu 129 3
menu 175 2
expect-log "dialog 803 13135 Scatter Plot is not available in this version."
