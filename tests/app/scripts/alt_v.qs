# Alt+V is the key of Greek ▸ Variant pi, which is greyed (the character set has no variant pi):
# the key does nothing then, as the key of any greyed item, and types no other letter.
menu 129 3
type "x+"
key v alt
type "1"
choose-file typed.vnb
menu 129 8
