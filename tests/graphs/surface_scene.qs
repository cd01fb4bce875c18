# Opens a graph of the surface z = u w over -1..1 on every axis and exports it as a 3-D scene.
expect-log "oOpenFile "
expect-window "surface_main.vnb"
wait 30
choose-file surface.wrl
menu 179 3
