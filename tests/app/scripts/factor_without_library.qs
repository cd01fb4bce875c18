# Factor when the exact-arithmetic library lacks its calls: an alert says that exact arithmetic
# is not available and names the library and the call; the statement stays as typed.
menu 129 3
type "x^2+3x-4=0"
menu 136 6
menu 162 10
wait 5
expect-dialog 803
expect-log "dialog 803 13397 Exact arithmetic is not available: a library it needs could not be loaded."
expect-log "dialog 803 extra The library libflint"
expect-log "lacks the function _fmpq_poly_set_length."
choose-file unfactored.vnb
menu 129 8
