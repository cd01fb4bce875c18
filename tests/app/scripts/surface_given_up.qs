# Cylindrical Surface on r = 1 cannot be drawn (no variable to run over) and leaves nothing
# behind; on x = 1 below it the same, said once: no window values or angle of the refused graph
# stay in the notebook to be declared twice by the next one.
answer 813 1
answer 852 1
answer 817 1
menu 129 3
type "r=1"
menu 136 6
menu 176 4
wait 5
menu 145 1
type "x=1"
menu 136 6
menu 176 4
wait 5
expect-log "dialog 803 13369"
choose-file refused.vnb
menu 129 8
