# A command that is not built, reached other than through its (disabled) menu item, says so on
# screen: by what is missing when its item reaches it by a command code,
menu 129 3
menu 174 5
expect-log "dialog 803 13135 graphs and animation is not available in this version."
# and by the item chosen when several items share it, not by the first that runs it.
menu 179 2
expect-log "dialog 803 13135 As EPS File with Preview is not available in this version."
