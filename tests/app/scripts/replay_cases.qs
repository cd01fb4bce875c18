# x^2 = 4 is isolated into the cases x = 2 and x = -2. The source is edited to x^2 = 9 and the
# notebook saved at once, while the cases still wait to be derived again; after a while both
# cases say x = 3 and x = -3. The copy saved at once, opened again, derives them there too.
menu 129 3
type "x^2=4"
key Escape
menu 136 1
menu 136 3
menu 136 3
menu 136 3
menu 162 11
wait 5
click 30 38
menu 136 6
key Right
key BackSpace
type "9"
choose-file edited.vnb
menu 129 8
wait 60
choose-file settled.vnb
menu 129 8
choose-file edited.vnb
menu 129 4
wait 60
choose-file reopened.vnb
menu 129 8
