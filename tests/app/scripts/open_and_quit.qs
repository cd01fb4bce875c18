# Opens what the command line names, and ends.
wait 5
