# The start window stands in while no document is open; it takes clicks, keys and resizes like
# any window, and its close button quits.
expect-window "Quantora"
# The launch showed the Open dialog, which the script cancels.
expect-no-dialog
click 10 10
right-click 20 20 in "Quantora"
key a ctrl shift
type "x"
resize "Quantora" 400 200
resize "Quantora"
resize "Quantora"
dump "Quantora" start_window.png
expect-no-dialog
close "Quantora"
