# Substitute a = 2 into the integral of a^2 da from 0 to a (typed through the Integrals menu,
# both equations selected by Select Every Statement and Select In): inside, the integral's a is
# its own variable and stays; its upper limit lies outside and becomes 2.
menu 129 3
type "a=2"
menu 145 1
type "a^2"
menu 136 6
menu 136 1
menu 157 2
type "a"
key Tab
type "0"
key Tab
type "a"
menu 136 7
menu 136 1
menu 162 17
wait 5
choose-file substituted.vnb
menu 129 8
