// A library that stands in for the transfer library under its soname but holds none of its
// calls: the starter download must say so rather than fail unseen.
extern "C" int quantora_not_curl() { return 0; }
