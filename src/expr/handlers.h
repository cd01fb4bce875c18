// Per-kind handler tables and the hooks through which the expression layer calls up.
//
// Each table has 96 entries indexed by kind code minus 32; an entry nobody registered gives the
// table's fallback. Higher layers register their handlers at start-up (RegisterXxx calls in
// their own init functions), so this library never links them. Tests may change a fallback
// and put a table back with Reset().
#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry.h"
#include "expr/kinds.h"

struct Obj;
struct Sel;   // a selection entry (notebook layer)
struct mUFO;  // an embedded picture record (output layer)
class NotebookWriter;  // one writing of notebook text (notebook layer)

template <class Fn>
class oKindTable {
 public:
  constexpr oKindTable(const char* name, Fn fallback)
      : name_(name), fallback_(fallback), initialFallback_(fallback) {}

  // The handler of kind, or the fallback when kind has none (or is not a kind code).
  Fn operator[](uint8_t kind) const {
    if (kind < 32 || kind >= 128 || entries_[kind - 32] == nullptr) return fallback_;
    return entries_[kind - 32];
  }
  void Register(uint8_t kind, Fn handler) {
    if (kind >= 32 && kind < 128) entries_[kind - 32] = handler;
  }
  // True when kind has a handler of its own.
  bool Has(uint8_t kind) const { return kind >= 32 && kind < 128 && entries_[kind - 32] != nullptr; }
  void SetFallback(Fn fallback) { fallback_ = fallback; }
  Fn Fallback() const { return fallback_; }
  // Back to no registered handler and the original fallback.
  void Reset() {
    for (auto& e : entries_) e = nullptr;
    fallback_ = initialFallback_;
  }
  const char* Name() const { return name_; }

 private:
  const char* name_;
  Fn fallback_;
  Fn initialFallback_;
  Fn entries_[kKindTableSize] = {};
};

// Handler signatures. A "place" is the address of a slot that holds the node on entry; a
// transforming handler consumes the node and leaves its result there.
using DispHandler = void (*)(Obj** node);
using DupHandler = void (*)(Obj** source, Obj*** copy);
using IsConHandler = void (*)(Obj** expr, Obj** var, uint8_t* result);
using IsLinHandler = void (*)(Obj** expr, Obj** var, uint8_t* result);
using SimplifyHandler = void (*)(Obj** node, Obj*** place);
using OrderHandler = void (*)(Obj** a, Obj** b, uint8_t* result);  // 1 before, 2 after, 3 alike
using EquivalentHandler = void (*)(Obj** subject, Obj** pattern, uint8_t* result);
using CommuHandler = void (*)(Obj** expr, uint8_t* cls);
using EncodeHandler = void (*)(Obj** node);
using ExpandHandler = void (*)(Obj** node, Obj*** place);
using CollectHandler = void (*)(Obj** node, Obj*** place);
using DerivativeHandler = void (*)(Obj** op, Obj** expr, Obj*** place);
// (left side in/out, right side in/out, child kept, mode 11/22/33, case in/out, flip out,
// relation kind, two-sided out, the command's unwrapping state: algebra/isolate.h)
struct oUnwrapState;
using UnWrapHandler = void (*)(Obj*** left, Obj*** right, int32_t keep, int32_t mode,
                               int32_t* caseNo, uint8_t* flip, uint8_t relation,
                               uint8_t* twoSided, oUnwrapState* state);
using CalcHandler = void (*)(Obj** node);
// Sizing and drawing read and change the drawing context (typeset/draw_context.h) passed in.
struct DrawContext;
using SizeHandler = void (*)(DrawContext& dc, Obj** node);
using DrawHandler = void (*)(DrawContext& dc, Obj** node);
using ClickHandler = void (*)(DrawContext& dc, Obj** node, oPoint* anchor, oPoint* point, Sel* entry);
using RClickHandler = void (*)(DrawContext& dc, Obj** node, oPoint* anchor, oPoint* point, Sel* entry);
using CursorHandler = void (*)(DrawContext& dc, Obj** node, oPoint* point, int32_t* shape, int32_t* help,
                               oZone* zone);
// A typed code (a character or a command code, core/command_codes.h) applied at one selection entry.
using KeyHandler = void (*)(Sel* entry, int32_t code);
using HiliteRectHandler = void (*)(DrawContext& dc, Obj** node, uint32_t where, oZone* out);
using TextHandler = void (*)(NotebookWriter& out, Obj** node);
using ExprHandler = void (*)(Obj** node);

// The 24 tables. Fallbacks: an assertion naming the operation ("UnDispose", "UnDup",
// "UnSimp", "UnOrder", "UnEquiv", "UnCommute", "UnEncode", "UnExpand", "UnCollect",
// "UnIntegrate", "UnUnWrap", "UnCalc", "UnSize", "UnDraw", "UnClick", "UnRClick", "UnCursor",
// "UnKey", "UnHilite", "UnText", "UnExpr"); the transforming ones keep the node in its place.
// IsConMsg and IsLinMsg answer false; DerivativeMsg does nothing.
extern oKindTable<DispHandler> DispMsg;
extern oKindTable<DupHandler> DupMsg;
extern oKindTable<IsConHandler> IsConMsg;
extern oKindTable<IsLinHandler> IsLinMsg;
extern oKindTable<SimplifyHandler> SimplifyMsg;
extern oKindTable<OrderHandler> OrderMsg;
extern oKindTable<EquivalentHandler> EquivalentMsg;
extern oKindTable<CommuHandler> CommuMsg;
extern oKindTable<EncodeHandler> EncodeMsg;
extern oKindTable<ExpandHandler> ExpandMsg;
extern oKindTable<CollectHandler> CollectMsg;
extern oKindTable<DerivativeHandler> DerivativeMsg;
extern oKindTable<UnWrapHandler> UnWrapMsg;
extern oKindTable<CalcHandler> CalcMsg;
extern oKindTable<SizeHandler> SizeMsg;
extern oKindTable<DrawHandler> DrawMsg;
extern oKindTable<ClickHandler> ClickMsg;
extern oKindTable<RClickHandler> RClickMsg;
extern oKindTable<CursorHandler> CursorMsg;
extern oKindTable<KeyHandler> KeyMsg;
extern oKindTable<HiliteRectHandler> HiliteRectMsg;
extern oKindTable<TextHandler> TextMsg;
extern oKindTable<ExprHandler> ExprMsg;

// Fills DispMsg and DupMsg with the copy and dispose handlers of this library, leaving any
// entry a higher layer registered first. Idempotent; every entry point that copies or
// disposes calls it, so no start-up order matters.
void InitObjTables();
// Puts every table back as InitObjTables left it (tests).
void ResetObjTables();

// What copying and disposing need from higher layers; each is filled at start-up by the layer
// that owns it. Calling one that is unset logs its name and raises 13134 (during a quiet copy
// or disposal, which must not raise, it only logs). A hook must not raise while
// ObjQuietMode() is true.
// Filled by: InstallKnowledge (algebra/knowledge_install.cpp) DupConclusion,
// DeFrockConclusion, ResetTheory and FreeKnowledge; InitAlgebraTables
// (algebra/algebra_tables.cpp) Simplify; InstallStatementDrawingCache
// (typeset/statement_hooks.cpp) DePxCache; all three from InitEngine (app/engine_start.cpp).
// DuplicateComment and DisposeComment by InstallComments (notebook/comments.cpp) during
// NotebookStart. NodeGivesWay by every Notebook made (notebook/notebook.cpp). The grid caches, the graph slots and oDuplicateUFO and oDisposeUFO wait for
// graphs and pictures (on the not-built list).
struct oExprHooks {
  std::function<void(Obj** statement)> DePxCache;        // drop a statement's cached picture
  std::function<void(Obj** grid)> diGridCache;           // free a grid plot's grid cache
  std::function<void(Obj** copy)> duGridCache;           // give a copied grid its own cache
  std::function<void()> StopMovingGraphs;                // end rotation and animation
  std::function<void(Obj** graph)> InvalidateAnimatedGraph;
  std::function<void(Obj** copy, Obj** source)> DupConclusion;
  std::function<void(Obj** conclusion)> DeFrockConclusion;
  std::function<Obj**()> ResetTheory;                    // make no theory current
  std::function<void(Obj** comment)> DuplicateComment;   // un-share a copied comment's record
  std::function<void(Obj** comment)> DisposeComment;
  std::function<mUFO*(mUFO* picture)> oDuplicateUFO;
  std::function<void(mUFO* picture)> oDisposeUFO;
  std::function<Obj**(Obj** expr)> Simplify;             // one simplification pass
  std::function<void(void* knowledge)> FreeKnowledge;    // free a theory's knowledge array
  // A node about to be disposed gives way to another that takes its place (what pointed at
  // the first, a notebook's selection, points at the second). A node that stays but changes shape
  // gives way to itself: positions inside its old shape no longer apply.
  std::function<void(Obj** gone, Obj** kept)> NodeGivesWay;
};
oExprHooks& ExprHooks();
// All hooks unset.
void ResetExprHooks();
