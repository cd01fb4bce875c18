# Style and colour items on a comment selected whole (not edited) act on all of its text: the
# Title style and red are saved with it.
menu 129 3
menu 145 2
type "hello world"
menu 136 6
menu 132 3
menu 133 6
choose-file whole.vnb
menu 129 8
