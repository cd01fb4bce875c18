# Types into the notebook whose name holds a line feed ("notes", line feed, "x.vnb"), lets a
# minute of idle time pass for its recovery copy, then dies by SIGKILL as from outside.
expect-window "notes\nx.vnb"
type "x+1"
wait 3700
signal KILL
