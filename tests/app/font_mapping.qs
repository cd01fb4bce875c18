# Opens the Symbol-font comment notebook, dumps it, saves it under another name, closes it, then
# opens the saved copy and dumps it again; then opens the Latin-1 header notebook and saves it.
choose-file symbol_comment.vnb
menu 129 4
wait 5
dump "symbol_comment.vnb" first.png
choose-file resaved.vnb
menu 129 8
menu 129 5
wait 2
choose-file resaved.vnb
menu 129 4
wait 5
dump "resaved.vnb" second.png
menu 129 5
wait 2
choose-file latin1_header.vnb
menu 129 4
wait 5
choose-file latin1_resaved.vnb
menu 129 8
