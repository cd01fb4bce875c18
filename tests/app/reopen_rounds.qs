# Save, close and open the notebook five times: each time the window is drawn without a click.
expect-window "typing.vnb"
type "x^2+1"
menu 129 7
wait 2
menu 129 5
wait 2
choose-file typing.vnb
menu 129 4
wait 5
dump "typing.vnb" round1.png
menu 129 7
wait 2
menu 129 5
wait 2
choose-file typing.vnb
menu 129 4
wait 5
dump "typing.vnb" round2.png
menu 129 7
wait 2
menu 129 5
wait 2
choose-file typing.vnb
menu 129 4
wait 5
dump "typing.vnb" round3.png
menu 129 7
wait 2
menu 129 5
wait 2
choose-file typing.vnb
menu 129 4
wait 5
dump "typing.vnb" round4.png
menu 129 7
wait 2
menu 129 5
wait 2
choose-file typing.vnb
menu 129 4
wait 5
dump "typing.vnb" round5.png
