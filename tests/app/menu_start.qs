# Menu choices and plain Ctrl keys reach the menu-command switch; with Shift a Ctrl key does not.
menu 157 5
key r ctrl
key r ctrl shift
menu 130 2
