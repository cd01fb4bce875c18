// Precedence lookup and the predicates on kind properties.
#include "expr/kinds.h"

#include "expr/obj.h"

const std::array<uint8_t, kKindTableSize>* precedtab = &precedtabcurrent;

uint8_t GetPreced(uint8_t kind) {
  if (kind < 32 || kind >= 128) return kNoPreced;
  return (*precedtab)[kind - 32];
}

void RetroGradePrecedence(int32_t old) { precedtab = old ? &precedtab150 : &precedtabcurrent; }

namespace {
uint8_t Map(Obj** obj) { return KindMap((*obj)->type); }
uint8_t XMap(Obj** obj) { return KindXMap((*obj)->type); }
}  // namespace

bool IsProp(Obj** obj) { return (*obj)->type >= 'A' && (*obj)->type <= 'Z'; }
bool IsTheory(Obj** obj) { return obj != nullptr && (Map(obj) & kMapTheory) != 0; }
bool IsGraph(Obj** obj) { return (*obj)->type == 'G' || (*obj)->type == 'Z'; }
bool IsEquation(Obj** obj) { return (*obj)->type == 'A' || (*obj)->type == 'C'; }
bool HasContings(Obj** obj) {
  uint8_t t = (*obj)->type;
  return t == 'G' || t == 'Z' || t == 'C';
}
bool IsPlot(Obj** obj) {
  switch ((*obj)->type) {
    case 'F': case 'D': case 'L': case 'O': case 'R': case 'S': case 'X': case 'Y':
      return true;
    default:
      return false;
  }
}
bool IsLeaf(Obj** obj) { return (Map(obj) & kMapLeaf) != 0; }
bool IsUnary(Obj** obj) { return (Map(obj) & kMapUnary) != 0; }
bool IsBin(Obj** obj) { return (Map(obj) & kMapBinary) != 0; }
bool IsNary(Obj** obj) { return (Map(obj) & kMapNary) != 0; }
bool IsCon(Obj** obj) { return (XMap(obj) & kXNumConst) != 0; }
bool IsStrVal(Obj** obj) { return (XMap(obj) & kXTextPayload) != 0; }
bool IsRelational(Obj** obj) { return (XMap(obj) & kXRelation) && (Map(obj) & kMapBinary); }
bool DrawsLeftToRight(Obj** obj) { return (XMap(obj) & kXLeftToRight) != 0; }
bool DrawsTopToBottom(Obj** obj) { return (XMap(obj) & kXTopToBottom) != 0; }
bool IsCached(Obj** obj) { return (XMap(obj) & kXCachedPict) != 0; }
