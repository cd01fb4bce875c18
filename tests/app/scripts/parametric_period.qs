# A parametric curve whose coordinates are periodic in the parameter with period 2 pi runs over
# one whole period, so it is drawn closed: the unit circle and a Lissajous figure. A curve that is
# not (x = t cos t) or whose period the program cannot tell (cos(t/2) has period 4 pi) keeps -3 : 3.
answer 813 1
answer 853 1
answer 852 1
answer 802 3
menu 129 3
type "r=(cos(t),sin(t))"
menu 136 6
menu 175 15
wait 5
choose-file circle.vnb
menu 129 8
menu 129 3
type "x=cos(3*t)"
menu 145 1
type "y=sin(2*t)+1"
menu 136 7
menu 175 15
wait 5
choose-file lissajous.vnb
menu 129 8
menu 129 3
type "x=t*cos(t)"
menu 145 1
type "y=sin(t)"
menu 136 7
menu 175 15
wait 5
choose-file spiral.vnb
menu 129 8
menu 129 3
type "x=cos(t/2)"
menu 145 1
type "y=sin(t)"
menu 136 7
menu 175 15
wait 5
choose-file half.vnb
menu 129 8
