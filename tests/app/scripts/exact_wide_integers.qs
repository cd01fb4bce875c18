# Exact integers beyond 32 bits stay exact: Simplify writes products, quotients and factorials
# whose digits no double holds as their digits, Expand Fully writes binomial coefficients beyond
# 2^53 exactly, Taylor Series of exp(x) to order 22 ends in 1/22! written out, and a product
# past the 31 digits a number holds stays as it was written; a series whose coefficients pass
# them (order 30) is refused with a sentence rather than written with decimals.
answer 813 1
answer 814 1
answer 817 1
answer 802 3
answer 819 1
menu 129 3
type "123456789012*987654321098"
menu 145 1
type "25!"
menu 145 1
type "9007199254740993*3-1"
menu 145 1
type "1/(123456789*987654321)"
menu 145 1
type "3333333333333333333333333333333*30"
menu 136 7
menu 162 7
wait 3
choose-file simplified.vnb
menu 129 8
menu 129 3
type "(x+1)^60"
menu 136 6
menu 162 8
wait 3
choose-file expanded.vnb
menu 129 8
menu 129 3
type "exp(x)"
menu 136 6
menu 136 1
menu 169 1
expect-dialog 822
dialog-text 10 "22"
dialog-hit 13
wait 5
choose-file taylor.vnb
menu 129 8
menu 129 3
type "exp(x)"
menu 136 6
menu 136 1
menu 169 1
expect-dialog 822
dialog-text 10 "30"
dialog-hit 13
wait 5
expect-log "dialog 803 13577 The exact answer has an integer of more than 31 digits"
