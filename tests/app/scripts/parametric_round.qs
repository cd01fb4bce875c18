# Parametric Curve on r = (cos t, sin t): the ranges are alike, so the graph shows equal units
# on both axes (its scales option set) and the circle is drawn round. A curve ten times taller
# than wide keeps the scales that fill the frame.
answer 813 1
answer 853 1
answer 852 1
menu 129 3
type "r=(cos(t),sin(t))"
menu 136 6
menu 175 15
wait 5
choose-file circle.vnb
menu 129 8
menu 129 3
type "x=t"
menu 145 1
type "y=10*t"
menu 136 7
menu 175 15
wait 5
choose-file tall.vnb
menu 129 8
