// Encoding of single nodes in place, as comparisons and lookups need them: a symbol is bound
// to its declaration, number text becomes an integer or a real.
#pragma once

struct Obj;

// A symbol ''' becomes a reference 'v' when its theory chain declares it; number text 'n'
// becomes 'i' or 'r' (text that is no number stays). Other kinds are left alone.
void EncodeOneObj(Obj** node);
