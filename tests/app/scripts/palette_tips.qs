# Help tips of the math palette: with Ctrl held over Simplify a yellow tip with its help shows
# right of the pointer; near the palette's right edge the tip shows left of the pointer; without
# Ctrl the palette shows no tip. Each state is dumped for palette_tips_test.py to read.
menu 129 3
move 36 68 ctrl in "Palettes — Quantora"
wait 2
dump "Palettes — Quantora" tip-right.png
move 490 20 ctrl in "Palettes — Quantora"
wait 2
dump "Palettes — Quantora" tip-left.png
move 300 20 in "Palettes — Quantora"
wait 2
dump "Palettes — Quantora" tip-none.png
