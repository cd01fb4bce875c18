# New Text Comment in a new notebook takes the place of its empty statement: the saved notebook
# holds the comment and no "?" above it.
menu 129 3
menu 145 2
type "Hi"
choose-file comment.vnb
menu 129 8
