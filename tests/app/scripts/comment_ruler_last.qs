# The six default stops of a new comment's paragraph (every inch, paragraph left edge at x 32,
# ruler top at y 62) dragged down off the ruler one by one: the last removal leaves one left
# stop at 36 points.
menu 129 3
menu 145 2
type "ab"
menu 138 11
down 104 80
up 104 122
down 176 80
up 176 122
down 248 80
up 248 122
down 320 80
up 320 122
down 392 80
up 392 122
choose-file five-off.vnb
menu 129 8
down 464 80
up 464 122
choose-file all-off.vnb
menu 129 8
