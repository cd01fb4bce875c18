# Clicks on the down arrow of the scroll bar of a notebook taller than its window: each click
# scrolls and returns (the run would otherwise never end).
expect-window "eighty.vnb"
click 592 476
click 592 476
