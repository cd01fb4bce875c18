# The math palette on the program's own start-up: a new notebook shows palette 1 in its floating
# window; its buttons act on the notebook as typing does. The absolute-value button wraps the
# selected statement; the operator pop-up (pressed on its button, released on the division)
# makes a fraction; the halves of a split digit button type their digits; the AutoSimplify
# toggle switches automatic simplification off. The name-class pop-ups list the notebook's
# declarations: sin from the functions' pop-up takes the argument typed next, a declared
# variable s is inserted from the variables' pop-up (after k, a, z, y and x). Closing the
# palette window by its close box turns the notebook's palette preference off; menu 140 item 2
# switches to the compact palette and, chosen again, hides it.
menu 129 3
expect-window "Palettes — Quantora"
expect-menu 140 1 checked
type "x+1"
menu 136 6
menu 136 1
click 348 20 in "Palettes — Quantora"
choose-file pal-abs.vnb
menu 129 8
menu 129 3
type "2"
down 372 20 in "Palettes — Quantora"
up 420 44 in "Palettes — Quantora"
type "3"
choose-file pal-divide.vnb
menu 129 8
menu 129 3
click 266 106 in "Palettes — Quantora"
click 280 106 in "Palettes — Quantora"
click 12 96 in "Palettes — Quantora"
choose-file pal-digits.vnb
menu 129 8
menu 129 3
down 492 40 in "Palettes — Quantora"
up 442 36 in "Palettes — Quantora"
type "x"
choose-file pal-sin.vnb
menu 129 8
menu 129 3
menu 145 4
type "s"
menu 145 1
down 420 40 in "Palettes — Quantora"
up 394 84 in "Palettes — Quantora"
choose-file pal-name.vnb
menu 129 8
menu 129 3
close "Palettes — Quantora"
expect-menu 140 1 unchecked
choose-file pal-closed.vnb
menu 129 8
menu 140 2
expect-window "Palettes — Quantora"
expect-menu 140 2 checked
expect-menu 140 1 unchecked
menu 140 2
expect-menu 140 2 unchecked
choose-file pal-hidden.vnb
menu 129 8
# A pop-up command that raises (starting an animation, which is not available) shows the error
# dialog; the palette stays usable: Calculate from the compact palette calculates 1+1.
menu 129 3
menu 140 2
type "1+1"
down 156 20 in "Palettes — Quantora"
up 156 44 in "Palettes — Quantora"
expect-dialog 803
menu 136 6
click 12 52 in "Palettes — Quantora"
choose-file pal-popup-error.vnb
menu 129 8
