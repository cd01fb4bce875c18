# Opens a notebook with two graphs of sin x, the first over 0.5..1 (no root), the second over
# 2..4; clicks the declaration of t between them and runs Find Root from the Solve submenu, which
# must answer for the second graph; then saves the notebook under another name.
expect-log "oOpenFile "
expect-window "sine_root_graph.vnb"
wait 30
down 137 267
up 137 267
menu 168 3
choose-file saved-root.vnb
menu 129 8
