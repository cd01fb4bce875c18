# Commands with nothing they can work on say why and leave the notebook as it was (the notebook
# saved after the refusals holds the same bytes as before them); on what they are meant for they act.
answer 802 3
answer 817 1
menu 129 3
# A curve of y = x^2 (a definition) drawn below "y", then a comment and a plain equation.
type "y=x^2"
key Escape
menu 163 1
menu 145 1
type "y"
key Escape
menu 175 1
wait 5
menu 145 2
type "hello"
menu 145 1
type "x=2"
choose-file before.vnb
menu 129 8
# The comment selected whole: the manipulations, their macros and the number forms.
click 45 237
menu 136 6
menu 162 6
expect-dialog 803
expect-log "dialog 803 13391 A comment, a graph or a page break holds no math to manipulate"
menu 162 7
expect-dialog 803
menu 162 8
expect-dialog 803
menu 162 9
expect-dialog 803
menu 162 10
expect-dialog 803
menu 164 2
expect-dialog 803
menu 164 3
expect-dialog 803
menu 162 13
expect-dialog 803
menu 162 14
expect-dialog 803
menu 162 15
expect-dialog 803
menu 162 16
expect-dialog 803
menu 171 5
expect-dialog 803
menu 166 7
expect-dialog 803
menu 166 8
expect-dialog 803
# Round of the whole comment used to replace its text.
menu 166 1
expect-dialog 803
menu 166 10
expect-dialog 803
expect-log "dialog 803 13391 A comment, a graph or a page break holds no math to manipulate"
# The graph selected whole (its corner).
click 34 75
menu 162 6
expect-dialog 803
expect-log "dialog 803 13391 A comment, a graph or a page break holds no math to manipulate"
menu 162 7
expect-dialog 803
menu 166 1
expect-dialog 803
# A caret in the comment's text: Round would have replaced the text with its code; Union has
# no list to work on.
click 45 237
menu 166 1
expect-dialog 803
expect-log "dialog 803 13391 A comment, a graph or a page break holds no math to manipulate"
menu 171 1
expect-dialog 803
expect-log "dialog 803 13242 Select something to manipulate first."
# x = 2: no definition mark to take off, nothing depends on it, no matrix, no root to reduce or
# take out of a denominator, and no conclusion out of date.
click 40 255
menu 136 6
menu 163 2
expect-dialog 803
expect-log "dialog 803 13392 The selected statement is not a definition"
menu 172 5
expect-dialog 803
expect-log "dialog 803 13395 No statement depends on the selection"
menu 165 7
expect-dialog 803
expect-log "dialog 803 13393 Row Reduce works on a matrix"
menu 166 7
expect-dialog 804
expect-log "dialog 804 13257 Reduce Root leaves the selection as it is"
menu 166 8
expect-dialog 804
expect-log "dialog 804 13257 Rationalise Denominator leaves the selection as it is"
menu 172 2
expect-dialog 804
expect-log "dialog 804 13394 No conclusion is marked out of date"
expect-no-dialog
choose-file refused.vnb
menu 129 8
# Where they can, they act. Reduce Root takes the square out of sqrt(8); Rationalise Denominator
# clears the root below the line of 1/sqrt(2).
menu 129 3
type "sqrt(8)"
menu 136 6
menu 166 7
menu 145 1
type "1/sqrt(2)"
menu 136 6
menu 166 8
expect-no-dialog
choose-file roots.vnb
menu 129 8
# Make Definition then Make Plain Definition: the mark comes and goes.
menu 129 3
type "y=x^2"
choose-file unmarked.vnb
menu 129 8
menu 163 1
choose-file marked.vnb
menu 129 8
menu 163 2
expect-no-dialog
choose-file unmarked-again.vnb
menu 129 8
# Make Independent on the source of 2+3 = 5 turns the conclusion into an assumption.
menu 129 3
type "2+3"
menu 162 6
choose-file derived.vnb
menu 129 8
key Up
menu 136 6
menu 172 5
expect-no-dialog
choose-file independent.vnb
menu 129 8
# Without automatic updating, editing the source leaves 2+3 = 5 out of date until Re-derive
# Marked Conclusions replays it.
menu 129 3
menu 172 1
type "2+3"
menu 162 6
key Up
menu 136 6
menu 136 3
menu 136 3
menu 136 4
type "4"
wait 2
choose-file stale.vnb
menu 129 8
menu 172 2
wait 3
expect-no-dialog
choose-file rederived.vnb
menu 129 8
