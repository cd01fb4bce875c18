// Encoding of single nodes in place.
#include "algebra/encode_one.h"

#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/variables.h"

void EncodeOneObj(Obj** node) {
  if (node == nullptr) return;
  switch ((*node)->type) {
    case '\'': EncodeVar(node); break;
    case 'n': EncodeNum(node); break;
    default: break;
  }
}
