# An Implicit Curve from the Graph menu of x^2 + y^2 = 4 (the graph-variable dialog accepted):
# the graph defines f_0 = x^2 + y^2 - 4 and draws its zero level, the circle. Then y = x^3 on a
# new line and Add Implicit Plot: a second function of its own and its zero level. Neither
# equation becomes a definition. The dump is checked against the circle.
menu 129 3
type "x^2+y^2=4"
menu 136 6
menu 175 11
expect-dialog 851
dialog-hit 1
wait 30
expect-no-dialog
key Return
type "y=x^3"
menu 136 6
menu 175 21
expect-dialog 851
dialog-hit 1
wait 30
expect-no-dialog
dump "Untitled 1.vnb" graph-dump.png
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
