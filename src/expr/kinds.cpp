// Precedence lookup and the predicates on kind properties.
#include "expr/kinds.h"

#include "expr/obj.h"

// Answers questions about a node's kind by testing bits in the compile-time tables, and holds the
// pointer that decides which precedence table GetPreced reads. Most bit tests go through Map and
// XMap, which give 0 for a code outside 32..127, so such a node simply fails them.
// RetroGradePrecedence switches the pointer for everyone who asks for a precedence, so after
// reading an old file the current table has to be selected again.
const std::array<uint8_t, kKindTableSize>* precedtab = &precedtabcurrent;

void RetroGradePrecedence(int32_t old) { precedtab = old ? &precedtab150 : &precedtabcurrent; }

namespace {
uint8_t Map(Obj** obj) { return KindMap((*obj)->type); }
uint8_t XMap(Obj** obj) { return KindXMap((*obj)->type); }
}  // namespace

// Statement kinds are the capital letters; a capital that is no kind counts too.
bool IsProp(Obj** obj) { return (*obj)->type >= 'A' && (*obj)->type <= 'Z'; }
bool IsTheory(Obj** obj) { return obj != nullptr && (Map(obj) & kMapTheory) != 0; }
bool IsGraph(Obj** obj) { return (*obj)->type == oKind::Graph2D || (*obj)->type == oKind::Graph3D; }
bool IsEquation(Obj** obj) {
  return (*obj)->type == oKind::Assumption || (*obj)->type == oKind::Conclusion;
}
bool HasContings(Obj** obj) { return IsGraph(obj) || (*obj)->type == oKind::Conclusion; }
// Axis and Tag count as plots here, while the containers Graph2D and Graph3D do not.
bool IsPlot(Obj** obj) {
  switch (static_cast<oKind>((*obj)->type)) {
    case oKind::FieldPlot: case oKind::SurfacePlot: case oKind::CurvePlot: case oKind::ContourPlot:
    case oKind::GridPlot: case oKind::ScatterPlot: case oKind::Axis: case oKind::Tag:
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
