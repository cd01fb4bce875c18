# Taylor Series to order 7 about 0 of quotients whose denominator vanishes there: x/(e^x - 1)
# and sin(x)/x, where the numerator vanishes as often, have their known series (the first with
# the Bernoulli numbers); sin(x)/x^2 has a pole, says so and concludes nothing. The integral
# table's and names' questions are answered with their first button.
answer 814 1
answer 817 1
menu 129 3
type "x/(e^x-1)"
menu 136 6
menu 136 1
menu 169 1
expect-dialog 822
dialog-text 10 "7"
dialog-hit 13
wait 5
choose-file bernoulli.vnb
menu 129 8
wait 5
menu 129 3
type "sin(x)/x"
menu 136 6
menu 136 1
menu 169 1
expect-dialog 822
dialog-text 10 "7"
dialog-hit 13
wait 5
choose-file sinc.vnb
menu 129 8
wait 5
menu 129 3
type "sin(x)/x^2"
menu 136 6
menu 136 1
menu 169 1
expect-dialog 822
dialog-text 10 "7"
dialog-hit 13
wait 5
choose-file pole.vnb
menu 129 8
wait 5
