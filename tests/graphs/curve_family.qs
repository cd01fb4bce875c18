# Opens curves.vnb (a graph of curves), lets idle imaging draw it, dumps the window, exports the
# graph as EPS, prints the notebook to a PostScript file and saves it under another name. The
# checks are curve_family_test.py's.
expect-log "oOpenFile "
expect-window "curves.vnb"
wait 30
dump "curves.vnb" graph-dump.png
choose-file graph.eps
menu 179 1
choose-file page.ps
menu 129 13
choose-file saved.vnb
menu 129 8
expect-no-dialog
