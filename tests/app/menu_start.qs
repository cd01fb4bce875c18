# Menu choices and Ctrl keys reach the menu-command switch: plain Ctrl keys the plain
# equivalents, Shift+Ctrl keys those that show Shift (Roots/Root, Save As).
menu 157 5
key r ctrl
key r ctrl shift
key s ctrl shift
menu 130 2
