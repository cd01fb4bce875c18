# Factor on an equation or an inequality selected whole factors each side (before, it said there
# was nothing to change): x^2 + 3x - 4 = 0 gives (x + 4)(x - 1) = 0, both sides of
# x^2 - 1 = 2x - 2 are factored, and so is the left of x^2 - 4 < 0.
menu 129 3
type "x^2+3x-4=0"
menu 136 6
menu 162 10
wait 5
expect-no-dialog
key Return
type "x^2-1=2x-2"
menu 136 6
menu 162 10
wait 5
expect-no-dialog
key Return
type "x^2-4<0"
menu 136 6
menu 162 10
wait 5
expect-no-dialog
choose-file factored.vnb
menu 129 8
