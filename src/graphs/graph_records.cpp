// Graph and plot records: constructors, defaults and lookups.
#include "graphs/graph_records.h"

#include <cstring>

#include "algebra/conclusions.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "platform/popup_values.h"
#include "typeset/display_metrics.h"

// Builds graph statements with their default settings and finds the graph that an object, a theory
// or the selection refers to. Both kinds of graph start from one shell that sets the children,
// flags and shared pop-ups; the constructors then add the frame and, in 3-D, the perspective and
// view matrix. The lookups either climb parent links or scan a theory's prop slots, and
// GetNearestGraph chains them from the most specific to the least.
const float kDefaultViewMatrix[9] = {0.9073060751f,  0.4204795957f,  0.0f,
                                     0.0428825989f,  -0.0925302282f, -0.9947823286f,
                                     -0.4182851911f, 0.9025713801f,  -0.1019804999f};

// The code holds the menu above the low eight bits and the item within them: menu 228, item 20
// gives 228 * 256 + 20 = 58388. It must be set before the value, which is looked up by it.
void SetPopupItem(popm* p, int32_t menu, int32_t item) {
  p->menuId = menu;
  p->itemCode = menu << 8 | item;
  p->value = oPopupTableValue(p->itemCode);
}

namespace {

Obj** Pi() { return NewSym("\xB9"); }

// The graph's shell: every slot null, an empty contingency list, the ranges, the animation
// children ? = 0 : 2pi, pi/5 and 10, must-image, resolution 5 and the popups at their defaults.
Obj** NewGraphShell(uint8_t kind, int32_t slots, Obj** const* ranges, int32_t nRanges) {
  Obj** g = NewObj(kind, RecordExtra(kind, slots, 0));
  (*g)->count = slots;
  SetSlotPtr(g, kGraphContingsWord, NewContings(0));
  // The children fill the slots up to the first prop: in 2-D, ranges at 82 and 83 and animation at
  // 84 to 86, before 87; in 3-D, 110 to 112 and 113 to 115, before 116.
  const int32_t first = FirstSubObj(g);
  for (int32_t i = 0; i < nRanges; ++i) SetObj(g, first + i, ranges[i]);
  Obj** twoPi = nTimes(NewInt(2), Pi());
  SetObj(g, first + nRanges, NewBin('=', NewUnk(), NewBin(':', nZero(), twoPi)));
  SetObj(g, first + nRanges + 1, NewBin('/', Pi(), NewInt(5)));
  SetObj(g, first + nRanges + 2, NewInt(10));
  GraphRecord* r = GraphRec(g);
  r->flags = kGraphMustImage;
  r->resolution = 5;
  SetPopupItem(&r->speed, kMenuSpeed, 4);
  SetPopupItem(&r->end, kMenuEnd, 2);
  SetPopupItem(&r->scales, kMenuScales, 1);
  SetPopupItem(&r->margin, kMenuMargin, 4);
  for (LineStart& l : r->animLines) l.offset = -1;
  return g;
}

}  // namespace

Obj** NewGraph(const DrawContext& dc, Obj** xRange, Obj** yRange) {
  Obj** ranges[2] = {xRange, yRange};
  Obj** g = NewGraphShell('G', kGraphFirstProp, ranges, 2);
  // A context without positive measures falls back to 1 and 16, which puts the far frame edges at
  // 352 and 160.
  const int32_t one = dc.dOne > 0 ? dc.dOne : 1;
  const int32_t sixteen = dc.dSixteen > 0 ? dc.dSixteen : 16;
  GraphRec(g)->frame = oZone{one, one, 22 * sixteen, 10 * sixteen, 0, 0};
  return g;
}

Obj** NewGraph(Obj** xRange, Obj** yRange) {
  const DrawContext none(TheDisplayStyle);
  return NewGraph(none, xRange, yRange);
}

Obj** NewG3D(Obj** xRange, Obj** yRange, Obj** zRange) {
  Obj** ranges[3] = {xRange, yRange, zRange};
  Obj** g = NewGraphShell('Z', kG3DFirstProp, ranges, 3);
  Graph3DRecord* r = Graph3DRec(g);
  r->frame = oZone{1, 1, 208, 208, 0, 0};
  SetPopupItem(&r->perspective, kMenuPerspective, 4);
  memcpy(r->matrix, kDefaultViewMatrix, sizeof r->matrix);
  return g;
}

void SetColorPopup(const oColor* colour, popm* popup) {
  const int32_t packed = static_cast<int32_t>(oPackColor2(colour));
  const int32_t n = oPopupItemCount(kMenuColour);
  // Stays in force when the menu has no table or no entry matches; items count from 1, and the
  // first match wins.
  int32_t item = kNoColourItem;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t* table = mMenuTable(kMenuColour);
    if (table != nullptr && table[i] == packed) {
      item = i;
      break;
    }
  }
  SetPopupItem(popup, kMenuColour, item);
}

int32_t PlotPass(uint8_t kind) { return kind == oKind::GridPlot ? 0 : kind == oKind::Axis ? 1 : 2; }

Obj** EnclosingGraph(Obj** obj) {
  // The climb starts at obj itself, so a graph is its own enclosing graph, and a null obj yields
  // null.
  for (Obj** p = obj; p != nullptr; p = (*p)->parent)
    if (IsGraph(p)) return p;
  return nullptr;
}

uint8_t GetGraphResolution(Obj** obj) {
  Obj** g = EnclosingGraph(obj);
  return g != nullptr ? GraphRec(g)->resolution : 8;
}

Obj** GetAnyGraph(Obj** theory) {
  oCheckStack();
  if (theory == nullptr) return nullptr;
  // Nested theories are searched where they stand, so a graph inside an earlier one is found
  // before a later direct child.
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if (IsGraph(s)) return s;
    if (IsTheory(s))
      if (Obj** g = GetAnyGraph(s)) return g;
  }
  return nullptr;
}

Obj** GetNearGraph(Obj** obj) {
  int32_t from = -1;
  Obj** theory = nullptr;
  for (Obj** p = obj; p != nullptr; p = (*p)->parent) {
    if (IsTheory(p)) {
      theory = p;
      if (from < 0) from = FirstProp(p);
      break;
    }
    // Overwritten at each step up, this ends as the slot of the ancestor lying directly in the
    // theory; it is still -1 if obj is itself the theory.
    from = (*p)->index;
  }
  if (theory == nullptr) {
    theory = MainTheory;
    if (theory == nullptr) return nullptr;
    if (from < 0 || from >= (*theory)->count) from = FirstProp(theory);
  }
  for (int32_t i = from; i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s != nullptr && IsGraph(s)) return s;
  }
  // Wraps round to the slots before the starting one: with props 2 to 7 and a start at 5, the
  // order is 5, 6, 7, 2, 3, 4. Neither loop enters nested theories.
  for (int32_t i = FirstProp(theory); i < from && i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s != nullptr && IsGraph(s)) return s;
  }
  return nullptr;
}

Obj** GetSelectedGraph() {
  const Sel* sel = WorkingSel();
  if (sel == nullptr) return nullptr;
  for (int32_t k = 0; sel[k].obj != nullptr; ++k)
    if (Obj** g = EnclosingGraph(sel[k].obj)) return g;
  // A separate second pass, so that a graph enclosing any selected object beats one merely near
  // the first.
  for (int32_t k = 0; sel[k].obj != nullptr; ++k)
    if (Obj** g = GetNearGraph(sel[k].obj)) return g;
  return nullptr;
}

Obj** GetNearestGraph() {
  if (Obj** g = GetSelectedGraph()) return g;
  return GetAnyGraph(MainTheory);
}
