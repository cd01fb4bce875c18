// The selection highlight and the caret blink. Every show is an inversion in place, its own
// inverse, so showing and hiding never repaint the notebook.
#include "notebook/hilite.h"

#include <memory>
#include <algorithm>
#include <cstring>

#include "core/assertion_log.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/deferred_layout.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/pane.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"

// Turns selection entries into rectangles and shows them on a pane. OneSelZone has SettWhere put a
// node's absolute zone in dc.tWhere, then picks a handler by the node's kind from HiliteRectMsg,
// which InitHiliteTable must have filled first; the handler narrows the zone to the selected part.
// InvertEntry sends a zone with area straight to the pane, while one without width or height joins
// the caret region kept in HiliteState. HiliteState also remembers whether that region and the
// selection are now shown, and each inversion has to keep step with those flags.
void oXorRegion::toggle(const oZone& z) {
  auto same = [&z](const oZone& o) {
    return o.left == z.left && o.top == z.top && o.right == z.right && o.bottom == z.bottom;
  };
  auto it = std::find_if(zones.begin(), zones.end(), same);
  if (it != zones.end())
    zones.erase(it);
  else
    zones.push_back(z);
}

namespace {

void ViewHighlight(oPane* view, const oZone& z) {
  if (!view) return;
  // An installed hook replaces the pane's own call; it does not run in addition to it.
  if (NotebookHooks().HighlightZone)
    NotebookHooks().HighlightZone(view, z);
  else
    view->highlightZone(&z);
}

void ViewInvertRegion(oPane* view, const oXorRegion& r) {
  if (!view) return;
  for (const oZone& z : r.zones) {
    if (NotebookHooks().InvertZone)
      NotebookHooks().InvertZone(view, z);
    else
      view->invertZone(&z);
  }
}

const Prefs* FontPrefs(DrawContext& dc) { return dc.UpdatePrefs ? dc.UpdatePrefs : WorkingPrefs(); }

// Clamps the stored level to 0..2, since the result indexes the size arrays: -1 gives 0 and 5
// gives 2.
int32_t LevelOf(Obj** obj) {
  int32_t l = StoredLevel(obj);
  return l < 0 ? 0 : (l > 2 ? 2 : l);
}

// Width of the first i characters of a name, in the face the name is drawn in.
int32_t strWidth(DrawContext& dc, Obj** node, const char* text, bool wild, int32_t i) {
  if (i < 1) return 0;
  int32_t n = static_cast<int32_t>(std::strlen(text));
  // At or past the end the node's own width is used, so the last boundary falls exactly on its
  // right edge instead of on a measured sum.
  if (i >= n) return ObjZone(node).right - ObjZone(node).left;
  const Prefs* p = FontPrefs(dc);
  int32_t level = LevelOf(node);
  const int32_t* fonts = wild ? p->wildFonts : (OneCharSym(text) ? p->nameFonts : p->plainFonts);
  return TxtWidth(dc, level, fonts, text, i) + dc.dEighthSize[level];
}

// Width of the first i characters of number text; digits after the exponent mark are set at
// the smallest size.
int32_t numWidth(DrawContext& dc, Obj** node, const char* text, int32_t i) {
  int32_t n = static_cast<int32_t>(std::strlen(text));
  int32_t count = std::min(i, n);
  if (count <= 0) return 0;
  const int32_t* fonts = FontPrefs(dc)->plainFonts;
  int32_t level = LevelOf(node);
  // The search covers just the counted characters, so a mark beyond the boundary changes nothing.
  // The mark itself is measured at the node's level. With 1.5, the mark, then 12, and i = 5, head
  // is 4: four characters are measured at the node's level and one at level 2.
  const char* mark = static_cast<const char*>(std::memchr(text, 0x90, static_cast<size_t>(count)));
  if (!mark) return TxtWidth(dc, level, fonts, text, count);
  int32_t head = static_cast<int32_t>(mark - text) + 1;
  return TxtWidth(dc, level, fonts, text, head) + TxtWidth(dc, 2, fonts, text + head, count - head);
}

int32_t partWidth(DrawContext& dc, Obj** obj, int32_t i) {
  char buf[64];
  switch (static_cast<oKind>((*obj)->type)) {
    case oKind::Symbol:
      return strWidth(dc, obj, LeafText(obj), false, i);
    case oKind::Wildcard: {
      char t[2] = {static_cast<char>(WildLetter(obj)), 0};
      return strWidth(dc, obj, t, true, i);
    }
    case oKind::VarRef: {
      Obj** decl = VarRefDecl(obj);
      Obj** name = decl && (*decl)->count > 0 ? SubObj(decl, 0) : nullptr;
      // Without a usable name both ends of a run measure 0, which leaves a caret at the node's
      // left edge.
      if (!name || (*name)->type != oKind::Symbol) return 0;
      // The text comes from the declaration, but level and full width come from the reference,
      // because that is the node being measured.
      return strWidth(dc, obj, LeafText(name), false, i);
    }
    case oKind::NumberText:
      return numWidth(dc, obj, LeafText(obj), i);
    case oKind::Integer:
      FormatInt(IntValue(obj), buf);
      return numWidth(dc, obj, buf, i);
    case oKind::Real:
      FormatReal(RealValue(obj), buf, false, 0);
      return numWidth(dc, obj, buf, i);
    default:
      return partNaryWidth(dc, obj, i);
  }
}

// Absolute zones of child i of obj.
oZone ChildZone(DrawContext& dc, Obj** obj, int32_t i) {
  ScopedValue where(dc.tWhere);
  SettWhere(dc, SubObj(obj, i));
  return dc.tWhere;
}

// Handles the codes that are not runs. Widening comes before collapsing, so a caret beside a
// parenthesised node stands outside the parentheses. With height 160 and dFour 4 the zone grows by
// 14 a side: 100..200 becomes 86..214, and kCaretBefore then gives 86..86. kWhole returns first
// and keeps the plain zone.
void ApplyNegative(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  if (where == kWhole) return;
  Obj** parent = (*obj)->parent;
  if (parent && NeedsParens(parent, obj)) {
    int32_t widen = (ObjZone(obj).bottom - ObjZone(obj).top) / 16 + dc.dFour;
    z->left -= widen;
    z->right += widen;
  }
  if (where == kCaretBefore) z->right = z->left;
  if (where == kCaretAfter) z->left = z->right;
}

// Both widths count from the original left edge, so it is saved before z changes. Left 100 with
// widths 12 and 30 gives 112..130; equal widths give an empty zone, which InvertEntry turns into a
// caret.
void RunZone(DrawContext& dc, Obj** obj, uint32_t where, oZone* z, int32_t (*width)(DrawContext&, Obj**, int32_t)) {
  int32_t left = z->left;
  int32_t a = width(dc, obj, RunStart(where));
  int32_t b = width(dc, obj, RunEnd(where));
  z->left = left + a;
  z->right = left + b;
}

void hrText(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  *z = dc.tWhere;
  if (IsRunCode(where))
    RunZone(dc, obj, where, z, partWidth);
  else
    ApplyNegative(dc, obj, where, z);
}

void hrNary(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  *z = dc.tWhere;
  if (IsRunCode(where))
    RunZone(dc, obj, where, z, partNaryWidth);
  else
    ApplyNegative(dc, obj, where, z);
}

void hrExpr(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  *z = dc.tWhere;
  if (!IsRunCode(where)) ApplyNegative(dc, obj, where, z);
}

void hrUnk(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  *z = dc.tWhere;
  if (where == 1) {
    // Code 1 puts a zero-width zone in the middle of the node, so a caret is shown there.
    z->left = z->right = (z->left + z->right) / 2;
  } else if (!IsRunCode(where)) {
    ApplyNegative(dc, obj, where, z);
  }
}

void hrMatrix(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  *z = dc.tWhere;
  if (!IsRunCode(where)) {
    ApplyNegative(dc, obj, where, z);
    return;
  }
  int32_t rows = 0, cols = 0;
  GetDimensions(obj, &rows, &cols);
  oZone b;
  GetSelMat(obj, where, &b);
  // A single row uses the boundaries between its real entries, which may differ in width; other
  // shapes are divided into equal cells.
  if (rows == 1 && b.top == 0 && b.bottom == 1) {
    int32_t left = z->left;
    z->left = left + partNaryWidth(dc, obj, b.left);
    z->right = left + partNaryWidth(dc, obj, b.right);
    return;
  }
  // Guards the divisions below; the whole zone stays as the result.
  if (rows < 1 || cols < 1) return;
  // For 2 rows and 3 columns in a zone 90 wide and 40 high a cell is 30 by 20, so column 1 of row
  // 0 spans 30..60 across and 0..20 down from the zone's corner.
  int32_t cw = (z->right - z->left) / cols, ch = (z->bottom - z->top) / rows;
  int32_t left = z->left, top = z->top;
  *z = oZone{left + b.left * cw, top + b.top * ch, left + b.right * cw, top + b.bottom * ch, 0, 0};
}

// Measures the variable that follows the operator in the product, while RunZone adds the result to
// the operator's left edge. It gives 0 when the second child is missing or is not a VarRef.
int32_t partVarOfProduct(DrawContext& dc, Obj** op, int32_t i) {
  Obj** product = (*op)->parent;
  if ((*product)->count < 2) return 0;
  Obj** var = SubObj(product, 1);
  if ((*var)->type != oKind::VarRef) return 0;
  return partWidth(dc, var, i);
}

void hrPartial(DrawContext& dc, Obj** obj, uint32_t where, oZone* z) {
  *z = dc.tWhere;
  Obj** parent = (*obj)->parent;
  if (DerivVariant(obj) == 'u' && parent && (*parent)->type == oKind::Product) {
    if (IsRunCode(where)) {
      RunZone(dc, obj, where, z, partVarOfProduct);
    } else {
      ApplyNegative(dc, obj, where, z);
    }
    return;
  }
  if (!IsRunCode(where)) ApplyNegative(dc, obj, where, z);
}

// Ignores the selection code: a statement is shown together with its dependents. The zone grows to
// enclose the rows from i + 1 up to end, so i = 4 and end = 7 add rows 5 and 6; hidden rows add
// nothing.
void hrProp(DrawContext& dc, Obj** obj, uint32_t, oZone* z) {
  *z = dc.tWhere;
  Obj** theory = (*obj)->parent;
  if (!theory || !IsTheory(theory)) return;
  int32_t i = (*obj)->index;
  int32_t end = PropAndKids(theory, i);
  ScopedValue where(dc.tWhere);
  for (int32_t j = i + 1; j < end; ++j) {
    Obj** row = SubObj(theory, j);
    if (!row || ((*row)->flags & kFlagHidden)) continue;
    SettWhere(dc, row);
    oZone r = dc.tWhere;
    if ((*row)->flags & kFlagCollapsed) r.bottom += 3;
    z->left = std::min(z->left, r.left);
    z->top = std::min(z->top, r.top);
    z->right = std::max(z->right, r.right);
    z->bottom = std::max(z->bottom, r.bottom);
  }
}

bool InvalidEntry(Obj** obj) { return !obj || !(*obj)->parent || (*obj)->type <= 32; }

// Inverts again just when the region is showing, so a second call does nothing. The zones stay in
// blink for a later show.
void HideCaretRegion(HiliteState& h, oPane* view) {
  if (h.blink && h.blinkThere) {
    ViewInvertRegion(view, *h.blink);
    h.blinkThere = 0;
  }
}

void AddCaret(HiliteState& h, oPane* view, oZone z) {
  // A zone without width covers no pixels, so it gets one: 50..50 becomes 49..50. Otherwise the
  // height is taken to be the empty side.
  if (z.right == z.left)
    z.left -= 1;
  else
    z.top -= 1;
  // The old region has to come off before its zones change, because inverting the changed set
  // would not undo what is on screen.
  HideCaretRegion(h, view);
  if (!h.blink) h.blink = std::make_unique<oXorRegion>();
  // Adding the same caret again removes it, which is how a second HiliteThem pass takes carets
  // away.
  h.blink->toggle(z);
  ViewInvertRegion(view, *h.blink);
  h.blinkThere = 1;
}

void ClearBlink(HiliteState& h, oPane* view) {
  // Hiding comes first, while the zones needed to undo the inversion still exist.
  HideCaretRegion(h, view);
  h.blink.reset();
  h.blinkThere = 0;
}

void InvertEntry(DrawContext& dc, HiliteState& h, oPane* view, Sel* entry) {
  Obj** obj = entry->obj;
  if (InvalidEntry(obj)) {
    _oAssertionFailure(__FILE__, __LINE__, "Hilite -- invalid obj.");
    return;
  }
  // A statement that waits to be sized lies below what is shown and has no place yet; its
  // highlight is shown once it is sized (deferred_layout.h).
  if (InDeferredStatement(obj)) return;
  oZone z;
  OneSelZone(dc, obj, entry->where, &z);
  int32_t w = z.right - z.left, ht = z.bottom - z.top;
  // A reversed zone cannot be shown; the caret region is dropped as well.
  if (w < 0 || ht < 0) {
    ClearBlink(h, view);
    return;
  }
  if (w > 0 && ht > 0) {
    ViewHighlight(view, z);
    return;
  }
  AddCaret(h, view, z);
}

}  // namespace

int32_t partStrWidth(DrawContext& dc, Obj** obj, int32_t i) { return partWidth(dc, obj, i); }
int32_t partNumWidth(DrawContext& dc, Obj** obj, int32_t i) { return partWidth(dc, obj, i); }
int32_t partVarWidth(DrawContext& dc, Obj** obj, int32_t i) { return partWidth(dc, obj, i); }
int32_t partRealWidth(DrawContext& dc, Obj** obj, int32_t i) { return partWidth(dc, obj, i); }
int32_t partIntWidth(DrawContext& dc, Obj** obj, int32_t i) { return partWidth(dc, obj, i); }

// Between two children the boundary lies halfway across the gap: a previous right edge at 40 and a
// next left edge at 50 give 45. In a collapsed node the parts before k share a strip of width s on
// the left, and the later ones share a strip of the same width on the right. With k = 2, n = 6, s
// = 12 and w = 100, i = 1 gives 6 and i = 4 gives 100 - 2 * 12 / 4 = 94.
int32_t partNaryWidth(DrawContext& dc, Obj** obj, int32_t i) {
  int32_t first = FirstSubObj(obj);
  int32_t n = (*obj)->count - first;
  int32_t w = ObjZone(obj).right - ObjZone(obj).left;
  if (i <= 0) return 0;
  if (i >= n) return w;
  SettWhere(dc, obj);
  // Taken before the ChildZone calls, which reuse dc.tWhere; it makes their absolute zones
  // relative to this node.
  int32_t left = dc.tWhere.left;
  oZone prev = ChildZone(dc, obj, first + i - 1), cur = ChildZone(dc, obj, first + i);
  int32_t curLeft = cur.left - left;
  if (!((*obj)->flags & kFlagCollapsed)) return (prev.right - left + curLeft) / 2;
  int32_t k = (*obj)->level;
  int32_t s = dc.dSize[LevelOf(obj)];
  if (i < k) return k > 0 ? i * s / k : 0;
  if (i == k) return (curLeft + s) / 2;
  if (i == k + 1) return (w - s + curLeft) / 2;
  return n - k > 0 ? w - (n - i) * s / (n - k) : w;
}

void InitHiliteTable() {
  // These kinds share one handler because partWidth sorts out by kind which text to measure.
  for (uint8_t k : {'\'', '`', 'n', 'i', 'r', 'v'}) HiliteRectMsg.Register(k, hrText);
  HiliteRectMsg.Register('*', hrNary);
  HiliteRectMsg.Register('+', hrNary);
  HiliteRectMsg.Register('?', hrUnk);
  HiliteRectMsg.Register('m', hrMatrix);
  HiliteRectMsg.Register('p', hrPartial);
  for (uint8_t k : "!#$%()-/:;<=>[\\]^_acdfjlsx{|") HiliteRectMsg.Register(k, hrExpr);
  for (uint8_t k : "ABCDFGHILMNOPQRSTVXYZ") HiliteRectMsg.Register(k, hrProp);
}

void OneSelZone(DrawContext& dc, Obj** obj, uint32_t where, oZone* out) {
  SettWhere(dc, obj);
  *out = dc.tWhere;
  HiliteRectMsg[(*obj)->type](dc, obj, where, out);
}

void InvertSel(DrawContext& dc, Sel* entry) { InvertEntry(dc, WorkingHilite(), WorkingView(), entry); }

void HiliteThem(DrawContext& dc, Notebook& nb, oPane* view) {
  // The list ends at the first entry whose obj is null.
  if (!view) return;
  for (int32_t i = 0; nb.sel[i].obj; ++i) InvertEntry(dc, nb.hilite, view, &nb.sel[i]);
}

void HiliteThem(DrawContext& dc) {
  if (Notebook* nb = WorkingNotebook()) HiliteThem(dc, *nb, WorkingView());
}

// The early return keeps inversions paired, since one extra pass would show what should be hidden.
// The values are compared exactly, so pass 0 or 1. Without a view just the flag changes.
void HiliteSel(Notebook& nb, oPane* view, uint8_t on) {
  if (on == nb.hilite.on) return;
  if (view) {
    DrawContext& dc = ViewContext(nb, view);
    // Set before measuring, because FontPrefs prefers the context's prefs to the working ones.
    SetUpdatePrefs(dc, &nb.prefs);
    SetDrawPort(dc, view);
    HiliteThem(dc, nb, view);
  }
  nb.hilite.on = on;
}

void HiliteSel(uint8_t on) {
  if (Notebook* nb = WorkingNotebook()) HiliteSel(*nb, WorkingView(), on);
}

bool PointInSel(DrawContext& dc, const oPoint* p, oZone* zone, Obj*** obj) {
  if (!WorkingNotebook()) return false;
  for (int32_t i = 0; WorkingSel()[i].obj; ++i) {
    Obj** o = WorkingSel()[i].obj;
    uint8_t k = (*o)->type;
    // Checked before the kind is used to pick a handler.
    if (k < 32 || k > 126) {
      _oAssertionFailure(__FILE__, __LINE__,
                         "(*obj)->type >= ' ' && (*obj)->type <= OBJ_LASTTYPE");
      continue;  // such an entry has no zone: skip it
    }
    oZone z;
    OneSelZone(dc, o, WorkingSel()[i].where, &z);
    // Right and bottom edges are outside, so a caret zone such as 100..100 contains no point. The
    // first entry hit wins, and zone and obj are written on a hit alone.
    if (p->h >= z.left && p->h < z.right && p->v >= z.top && p->v < z.bottom) {
      if (zone) *zone = z;
      if (obj) *obj = o;
      return true;
    }
  }
  return false;
}

// The caller owns the region and must delete it. Two entries with the same four sides cancel out,
// and without a working notebook the region is empty.
oXorRegion* NewSelRegion(DrawContext& dc) {
  auto* r = new oXorRegion;
  if (!WorkingNotebook()) return r;
  for (int32_t i = 0; WorkingSel()[i].obj; ++i) {
    oZone z;
    OneSelZone(dc, WorkingSel()[i].obj, WorkingSel()[i].where, &z);
    r->toggle(z);
  }
  return r;
}

void ResetBlink(Notebook& nb, oPane* view) { ClearBlink(nb.hilite, view); }

void ResetBlink() { ClearBlink(WorkingHilite(), WorkingView()); }

HiliteState::HiliteState() = default;
// Defined here, where oXorRegion is complete, as destroying blink requires.
HiliteState::~HiliteState() = default;

void AppBlink(const oZone* z) { AddCaret(WorkingHilite(), WorkingView(), *z); }

// Changes the flag without drawing, so it must match what is on screen or the next HiliteSel
// inverts the wrong way.
void SetHiliteFlag() { WorkingHilite().on = 1; }
void ResetHiliteFlag() { WorkingHilite().on = 0; }
