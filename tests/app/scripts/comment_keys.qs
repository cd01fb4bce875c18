# Home, End and Tab in a comment. A fraction typed as in comment_templates: "45" in its lower
# slot, Left, then End goes to the slot's end ("6" lands after "5"), End again out of the
# fraction ("z" after it), Home to the line's start ("A"). A second fraction: Home goes to the
# start of its lower slot ("9" before "8"), once more there, then out, before the fraction ("B").
menu 129 3
menu 145 2
type "3"
key Left shift
key / ctrl
type "45"
key Left
key End
type "6"
key End
type "z"
key Home
type "A"
key End
type " 7"
key Left shift
key / ctrl
type "8"
key Home
type "9"
key Home
key Home
type "B"
choose-file fractions.vnb
menu 129 8
# A 2 by 3 matrix: Tab goes from cell to cell selecting each whole, across and then down, and
# from the last cell round to the first; Shift+Tab goes back. End in the last cell leaves the
# matrix ("q" after it); outside it Tab types a tab as before.
key End
type " M"
menu 158 7
type "u"
key Tab
type "v"
key Tab
type "w"
key Tab
key Tab
key Tab
type "z"
key Tab
type "U"
key Tab shift
type "y"
key End
type "q"
key Tab
type "r"
choose-file matrix.vnb
menu 129 8
# A comment of two lines as laid out: Home at its end goes to the second line's start ("X"),
# Left and Home to the first line's start ("Y"), End to that line's end ("Z" before the blank
# it wrapped at).
menu 145 2
type "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa"
key Home
type "X"
key Home
key Left
key Home
type "Y"
key End
type "Z"
choose-file wrap.vnb
menu 129 8
