# Expand Fully of (x+1)^110: its middle binomial coefficients have 32 digits, one more than a
# number holds. The expansion stops with a sentence and the power stays as it was: no conclusion,
# no decimal, and no power of x written more than once.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
answer 819 1
menu 129 3
type "(x+1)^110"
menu 136 6
menu 162 8
wait 3
expect-log "dialog 803 13577 The exact answer has an integer of more than 31 digits"
choose-file kept.vnb
menu 129 8
