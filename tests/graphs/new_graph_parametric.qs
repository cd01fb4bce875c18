# A Parametric graph of r = (cos t, sin t), r a vector: the declare questions for r and t, then the
# graph-variable dialog of four rows (x, y, t, r) accepted as proposed. The graph is square, its
# curve is r over one whole turn of t (0 to 2 pi, the circle is closed) and its ranges come from the
# circle's samples.
menu 129 3
type "r=(cos(t),sin(t))"
menu 136 6
menu 175 15
expect-dialog 813
dialog-hit 1
expect-dialog 813
dialog-hit 1
expect-dialog 853
dialog-hit 1
wait 10
choose-file saved.vnb
menu 129 8
wait 5
expect-no-dialog
