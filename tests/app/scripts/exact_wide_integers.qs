# Exact integers beyond 32 bits stay exact: Simplify writes products, quotients and factorials
# whose digits no double holds as their digits, Expand Fully writes binomial coefficients beyond
# 2^53 exactly, and a product past the 31 digits a number holds stays as it was written.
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
