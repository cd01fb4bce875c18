# A comment's selected text copied as a picture carries its expression: pasted into the comment
# again, the text comes back as text, not as a picture.
menu 129 3
menu 145 2
type "Hi"
key Left shift
key Left shift
menu 130 5
key Right
menu 130 7
choose-file pasted-back.vnb
menu 129 8
