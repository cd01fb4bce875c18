# A spherical or cylindrical surface of a constant equation (5, or r = 2 with r declared): the graph
# has no variables to run over, and says so (13369) instead of stumbling on its own axis names.
answer 802 3
answer 813 1
menu 129 3
type "5"
menu 136 6
menu 176 3
expect-dialog 803
expect-log "13369 The graph needs more independent variables."
menu 129 3
type "r=2"
menu 136 6
menu 176 4
expect-dialog 813
expect-dialog 803
