# Style and colour items on a comment selected whole (not edited) act on all of its text: the
# Title style and red are saved with it, and it is drawn at once as it reads back when reopened.
menu 129 3
menu 145 2
type "hello world"
menu 136 6
menu 132 3
menu 133 6
click 300 300
choose-file whole.vnb
menu 129 8
dump "whole.vnb" coloured.png
menu 129 5
wait 2
choose-file whole.vnb
menu 129 4
wait 5
click 300 300
dump "whole.vnb" reopened.png
