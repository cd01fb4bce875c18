# Nested text typed ahead (every key queued before the window is drawn again) in a new
# notebook, and the same text typed a key at a time, each key drawn, in another: each is saved
# and its window dumped. Each window is made wider than the statement, so neither scrolls.
menu 129 3
resize "Untitled 1.vnb" 1000 400
type-ahead "-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(x^2/(y+1)))))))))))))))))))))))))))))))"
choose-file ahead.vnb
menu 129 8
dump "ahead.vnb" ahead.png
menu 129 3
resize "Untitled 2.vnb" 1000 400
type "-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(-(x^2/(y+1)))))))))))))))))))))))))))))))"
choose-file keys.vnb
menu 129 8
dump "keys.vnb" keys.png
