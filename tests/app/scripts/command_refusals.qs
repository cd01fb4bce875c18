# Commands on a selection they cannot work on say why and leave the notebook as it was; on one
# they can work on, they act. Each refusal of Isolate and Move Over is one kind of selection.
answer 802 3
menu 129 3
# A whole statement, then the whole relation inside one: nothing says what to isolate.
type "sqrt(x)=x-2"
menu 136 6
menu 162 11
expect-dialog 803
expect-log "dialog 803 13272 Isolate and Move Over work on a part inside one side of an equation"
menu 145 1
type "x^2=4"
menu 136 6
menu 136 3
menu 162 18
expect-dialog 803
# Move Over cannot take a part out of an absolute value; Isolate can (below).
menu 145 1
type "abs(x-1)=3"
menu 136 6
menu 136 3
menu 136 3
menu 136 3
menu 162 18
expect-dialog 803
expect-log "dialog 803 13276 Move Over cannot take a part out of a square or an absolute value"
# A part of an expression that is no relation.
menu 145 1
type "2+3"
menu 136 6
menu 136 3
menu 162 11
expect-dialog 803
expect-log "dialog 803 13268 The selected part is not inside an equation or inequality."
# A side that already stands alone on the left: Isolate has nothing to change.
menu 145 1
type "x+1=3"
menu 136 6
menu 136 3
menu 136 3
menu 162 11
expect-dialog 804
expect-log "dialog 804 13257 Isolate leaves the selection as it is"
# A comment, and a blank.
menu 145 2
type "hello"
menu 136 6
menu 162 11
expect-dialog 803
menu 145 1
menu 162 18
expect-dialog 803
expect-log "dialog 803 13243 A blank cannot be manipulated"
# Round on an equation.
menu 145 1
type "x^2+2*x=3"
menu 136 6
# Round of a whole equation would make round(x^2+2*x=3).
menu 166 1
expect-dialog 803
expect-log "dialog 803 13346 Round, Real Part and the other number forms work on a number"
expect-no-dialog
choose-file refused.vnb
menu 129 8
# Cases Isolate handles: a caret in the right side isolates the number it is in, a variable alone
# on the left with a side that simplifies, and a part inside an absolute value (two cases).
menu 129 3
type "x^2=4"
menu 162 11
menu 145 1
type "x=2+1"
menu 136 6
menu 136 3
menu 136 3
menu 162 11
menu 145 1
type "abs(x-1)=3"
menu 136 6
menu 136 3
menu 136 3
menu 136 3
menu 162 11
expect-no-dialog
choose-file acted.vnb
menu 129 8
