# Download in the starter-library dialog when the transfer library lacks its calls: the status
# says which call is missing, nothing is downloaded, and the dialog closes as usual.
menu 181 1
dialog-hit 4
wait 10
expect-log "download Download Failed: The library"
expect-log "lacks the function curl_global_init."
dialog-hit 5
expect-log "dialog 1050 end"
