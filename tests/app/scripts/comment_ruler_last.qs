# The six default stops of a new comment's paragraph (every inch, paragraph left edge at x 32,
# ruler top at y 80) dragged down off the ruler one by one: the last removal leaves one left
# stop at 36 points.
menu 129 3
menu 145 2
type "ab"
menu 138 11
down 104 98
up 104 140
down 176 98
up 176 140
down 248 98
up 248 140
down 320 98
up 320 140
down 392 98
up 392 140
choose-file five-off.vnb
menu 129 8
down 464 98
up 464 140
choose-file all-off.vnb
menu 129 8
