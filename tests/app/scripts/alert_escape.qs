# Escape closes an alert that has only OK: the alert of Paste with nothing to paste closes, and
# typing goes on in the statement.
answer 802 3
menu 129 3
type "x+2"
alert-by-keys
menu 130 7
key Escape
expect-log "dialog 804 end 1"
type "3"
wait 2
choose-file typed.vnb
menu 129 8
