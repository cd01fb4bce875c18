# Intersection of Two Curves needs both sides to be curves over one variable: y = x^2 and
# x y = 1 are refused with a sentence, and no definition or graph is added.
menu 129 3
type "y=x^2"
menu 136 6
menu 170 1
wait 3
expect-dialog 803
choose-file curve.vnb
menu 129 8
wait 5
menu 129 3
type "x*y=1"
menu 136 6
menu 170 1
wait 3
expect-dialog 803
choose-file product.vnb
menu 129 8
wait 5
