// Encoding of single nodes in place.
#include "algebra/encode_one.h"

#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/variables.h"

// The node's kind can change under the same handle, so Equiv reads both types only after encoding.
void EncodeOneObj(Obj** node) {
  if (node == nullptr) return;
  switch (static_cast<oKind>((*node)->type)) {
    case oKind::Symbol: EncodeVar(node); break;
    case oKind::NumberText: EncodeNum(node); break;
    default: break;
  }
}
