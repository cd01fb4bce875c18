# Row Reduce on a typed matrix concludes the reduced matrix: the conclusion shows its derivation
# text beside it and an arrow for its sign. Remove Derivation then leaves the same equation with
# no steps: no text, and "=".
menu 129 3
expect-window "Untitled 1.vnb"
menu 158 6
type "1,2;4,5"
menu 136 2
menu 136 2
menu 165 7
wait 2
expect-no-dialog
dump "Untitled 1.vnb" derived.png
menu 172 4
wait 2
expect-no-dialog
dump "Untitled 1.vnb" dropped.png
choose-file signs.vnb
menu 129 8
wait 2
