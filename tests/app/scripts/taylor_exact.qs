# Taylor Series of cos(9x) to order 8 about 0: the coefficients of exact input stay exact
# fractions, (-81)^k/(2k)!, the last 9^8/8! = 4782969/4480.
menu 129 3
type "cos(9*x)"
menu 136 6
menu 136 1
menu 169 1
expect-dialog 822
dialog-text 10 "8"
dialog-hit 13
wait 5
choose-file taylor.vnb
menu 129 8
