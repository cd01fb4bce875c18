# Types into the saved notebook given on the command line, lets a minute of idle time pass
# (autosave is off), then dies by SIGKILL as from outside.
expect-window "notes.vnb"
type "x+1"
wait 3700
signal KILL
