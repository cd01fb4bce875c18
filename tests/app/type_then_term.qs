# Types into the notebook given on the command line and receives SIGTERM at once: the program
# ends without asking, keeping the change in a recovery copy.
expect-window "notes.vnb"
type "x+1"
wait 5
signal TERM
wait 30
