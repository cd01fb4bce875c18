# Fourier Transform of a new table of x^2 at x = 0 .. 4 (0, 1, 4, 9, 16, padded with zeros to 8
# values), then Inverse Fourier Transform of the transformed table, which gives the values back
# followed by the three zeros. Both tables land in the saved notebook.
menu 129 3
type "x^2"
menu 136 6
menu 165 1
expect-dialog 823
dialog-type 13 "0"
dialog-type 15 "4"
dialog-type 17 "5"
dialog-hit 1
wait 5
menu 165 4
wait 5
menu 165 5
wait 5
choose-file fourier.vnb
menu 129 8
