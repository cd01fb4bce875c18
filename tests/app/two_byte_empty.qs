# A comment ending in a two-byte word of no characters (a damaged file, given on the command
# line): the notebook opens with no message, draws, and takes clicks and typing at that word,
# all without undefined behaviour. Quitting discards the typing.
expect-window "two_byte_empty.vnb"
wait 2
expect-no-dialog
click 46 17
key End
type "中"
key BackSpace
key BackSpace
key Left shift
menu 130 4
dialog-hit 3
