# Launched with "-- -x.vnb": the notebook whose name starts with a dash opens, and no dialog
# says otherwise.
wait 5
expect-window "-x.vnb"
expect-no-dialog
