# A notebook with each kind of statement the menus make, on the program's own start-up: a
# declaration, an independent variable, an assumption and the conclusion Simplify makes of it,
# a definition, a case and a rule inside it. Every statement shows its icon, and the sentences
# of declarations, independent variables and rules show their pop-up menus.
menu 129 3
expect-window "Untitled 1.vnb"
menu 145 4
type "t"
menu 145 5
type "t"
menu 145 1
type "a+a"
menu 136 6
menu 162 7
wait 2
menu 145 1
type "k=2"
menu 136 6
menu 163 1
wait 2
menu 145 7
menu 145 6
wait 2
dump "Untitled 1.vnb" kinds.png
choose-file kinds.vnb
menu 129 8
wait 2
