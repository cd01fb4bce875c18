# A command that is not built, reached other than through its (disabled) menu item, says so on
# screen by its menu name.
menu 129 3
menu 171 8
expect-log "dialog 803 13135 Table to List is not available in this version."
# A command shared by several items names the item chosen, not the first that runs it.
menu 175 2
expect-log "dialog 803 13135 Scatter Plot is not available in this version."
