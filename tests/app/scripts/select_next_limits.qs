# Select Next from the upper limit of a definite integral, with no empty slot left, moves the
# selection and adds no slot: the integral is saved with its three parts, whatever the number of
# moves, by the menu item or by the Tab key.
answer 813 1
menu 129 3
type "x^2"
menu 136 6
menu 136 1
menu 157 2
type "x"
key Tab
type "0"
key Tab
type "1"
menu 136 4
menu 136 4
key Tab
choose-file moved.vnb
menu 129 8
