// A library that stands in for the exact-arithmetic library under its soname but holds none of
// its calls: an exact computation must say so rather than fail unseen.
extern "C" int quantora_not_flint() { return 0; }
