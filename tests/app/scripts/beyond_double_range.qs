# Values beyond the range of a double are no answers. Calculate refuses ln(10^400) with a
# sentence rather than concluding infinity; Simplify keeps exp(-1000) and 200! as they are
# rather than 0 and infinity, and writes 13! exactly. "1/exp(x)" as typed is the function 1/exp
# applied to x, which is 1/exp(x), not exp's inverse ln(x); Calculate gives 2/exp(3) its number.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
menu 129 3
type "ln(10^400)"
menu 136 6
menu 162 6
expect-log "dialog 803 13448 The value is too large to calculate as a number"
menu 129 3
type "exp(-1000)"
menu 145 1
type "200!"
menu 145 1
type "13!"
menu 145 1
type "1/exp(x)"
menu 145 1
type "2/exp(3)"
menu 136 7
menu 162 7
wait 3
choose-file simplified.vnb
menu 129 8
menu 129 3
type "2/exp(3)"
menu 136 6
menu 162 6
wait 2
choose-file calculated.vnb
menu 129 8
