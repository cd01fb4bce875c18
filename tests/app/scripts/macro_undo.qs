# Each macro command is one undo step: Undo right after it gives back the notebook saved before
# it, byte for byte; Redo gives back the notebook saved after it; Undo again the one before.
# Nothing to undo in a new notebook is said, not passed over.
menu 129 3
menu 130 1
expect-dialog 804
expect-log "dialog 804 13257 Undo leaves the selection as it is"
# Solve by Factoring: the factored form, then x = 3 and x = 2, each isolated from its factor.
type "x^2-5*x+6=0"
key Escape
menu 136 6
menu 136 1
choose-file solve-before.vnb
menu 129 8
menu 168 1
wait 2
choose-file solve-after.vnb
menu 129 8
menu 130 1
choose-file solve-undone.vnb
menu 129 8
menu 130 1
choose-file solve-redone.vnb
menu 129 8
menu 130 1
choose-file solve-undone-again.vnb
menu 129 8
# Complete the Square: y = (x + 3)^2 - 4 through its simplifications and Factor.
menu 129 3
type "y=x^2"
key Right
type "+6x+5"
menu 136 6
choose-file square-before.vnb
menu 129 8
menu 167 1
wait 3
choose-file square-after.vnb
menu 129 8
menu 130 1
choose-file square-undone.vnb
menu 129 8
menu 130 1
choose-file square-redone.vnb
menu 129 8
menu 130 1
choose-file square-undone-again.vnb
menu 129 8
# Reduce Root: sqrt(8) = 2 sqrt(2) through expansions and simplifications.
menu 129 3
type "sqrt(8)"
menu 136 6
choose-file root-before.vnb
menu 129 8
menu 166 7
wait 2
choose-file root-after.vnb
menu 129 8
menu 130 1
choose-file root-undone.vnb
menu 129 8
menu 130 1
choose-file root-redone.vnb
menu 129 8
menu 130 1
choose-file root-undone-again.vnb
menu 129 8
# Factor Pairs: 12 = 12 x 1, 6 x 2 and 4 x 3, one conclusion from the one before.
menu 129 3
type "12"
key Escape
menu 136 1
choose-file pairs-before.vnb
menu 129 8
menu 166 5
wait 2
choose-file pairs-after.vnb
menu 129 8
menu 130 1
choose-file pairs-undone.vnb
menu 129 8
menu 130 1
choose-file pairs-redone.vnb
menu 129 8
menu 130 1
choose-file pairs-undone-again.vnb
menu 129 8
# Solve by Newton's Method declares names as it goes (the seed's, and the built-in's short name
# asked for): Undo takes them away with the rest, and the places the journal names stay right.
menu 129 3
type "x^2-2=0"
key Escape
choose-file newton-before.vnb
menu 129 8
menu 136 6
menu 136 1
menu 168 2
expect-dialog 817
dialog-hit 1
wait 2
choose-file newton-after.vnb
menu 129 8
menu 130 1
choose-file newton-undone.vnb
menu 129 8
menu 130 1
choose-file newton-redone.vnb
menu 129 8
menu 130 1
choose-file newton-undone-again.vnb
menu 129 8
wait 5
expect-no-dialog
