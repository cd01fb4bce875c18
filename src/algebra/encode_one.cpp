// Encoding of single nodes in place.
#include "algebra/encode_one.h"

#include "expr/leaves.h"
#include "expr/obj.h"

void EncodeOneObj(Obj** node) {
  if (node == nullptr) return;
  switch ((*node)->type) {
    case 'n': EncodeNum(node); break;
    default: break;
  }
}
