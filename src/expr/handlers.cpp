// The per-kind handler tables, their fallbacks, and the hooks into higher layers.
#include "expr/handlers.h"

#include "core/assertion_log.h"

namespace {

// The file and line logged are those of this one call for every fallback, so only the name passed
// in tells which operation found no handler.
void Unhandled(const char* what) { _oAssertionFailure(__FILE__, __LINE__, what); }

void fbDisp(Obj**) { Unhandled("UnDispose"); }
// The null result makes DupDispatch skip its finishing steps and return null; for a child,
// CopyChildren then leaves the slot in the copied parent empty.
void fbDup(Obj**, Obj*** copy) {
  Unhandled("UnDup");
  *copy = nullptr;
}
// Answers 0 without logging, so a kind with no handler here passes as an ordinary "no"; fbIsLin
// does the same.
void fbIsCon(Obj**, Obj**, uint8_t* result) { *result = 0; }
void fbIsLin(Obj**, Obj**, uint8_t* result) { *result = 0; }
// Puts the node back in its place unchanged, so whoever reads the slot still finds a valid node to
// own. fbExpand and fbCollect keep to the same rule.
void fbSimplify(Obj** node, Obj*** place) {
  Unhandled("UnSimp");
  *place = node;
}
// 3 means alike, so two nodes of an unhandled kind are never reported as being in the wrong order.
void fbOrder(Obj**, Obj**, uint8_t* result) {
  Unhandled("UnOrder");
  *result = 3;
}
void fbEquivalent(Obj**, Obj**, uint8_t* result) {
  Unhandled("UnEquiv");
  *result = 0;
}
// The class is not written: the caller keeps whatever value it put there before the call.
void fbCommu(Obj**, uint8_t*) { Unhandled("UnCommute"); }
// Until the compiler registers its own fallback (encode every child), an unknown kind is
// only logged.
void fbEncode(Obj**) { Unhandled("UnEncode"); }
void fbExpand(Obj** node, Obj*** place) {
  Unhandled("UnExpand");
  *place = node;
}
void fbCollect(Obj** node, Obj*** place) {
  Unhandled("UnCollect");
  *place = node;
}
// Neither logs nor touches the place, so a caller can tell that nothing was done only from what it
// stored there beforehand.
void fbDerivative(Obj**, Obj**, Obj***) {}
void fbUnWrap(Obj***, Obj***, int32_t, int32_t, int32_t*, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  Unhandled("UnUnWrap");
}
// This fallback and those below it only log; points, shapes, zones and other out-parameters stay
// as the caller set them.
void fbCalc(Obj**) { Unhandled("UnCalc"); }
void fbSize(DrawContext&, Obj**) { Unhandled("UnSize"); }
void fbDraw(DrawContext&, Obj**) { Unhandled("UnDraw"); }
void fbClick(DrawContext&, Obj**, oPoint*, oPoint*, Sel*) { Unhandled("UnClick"); }
void fbRClick(DrawContext&, Obj**, oPoint*, oPoint*, Sel*) { Unhandled("UnRClick"); }
void fbCursor(DrawContext&, Obj**, oPoint*, int32_t*, int32_t*, oZone*) { Unhandled("UnCursor"); }
void fbKey(Sel*, int32_t) { Unhandled("UnKey"); }
void fbHiliteRect(DrawContext&, Obj**, uint32_t, oZone*) { Unhandled("UnHilite"); }
void fbText(NotebookWriter&, Obj**) { Unhandled("UnText"); }
void fbExpr(Obj**) { Unhandled("UnExpr"); }

}  // namespace

// The constexpr constructor and constant arguments let the tables be initialized before any
// dynamic initializer runs, so a handler registered during start-up is not wiped out later.
oKindTable<DispHandler> DispMsg("DispMsg", fbDisp);
oKindTable<DupHandler> DupMsg("DupMsg", fbDup);
oKindTable<IsConHandler> IsConMsg("IsConMsg", fbIsCon);
oKindTable<IsLinHandler> IsLinMsg("IsLinMsg", fbIsLin);
oKindTable<SimplifyHandler> SimplifyMsg("SimplifyMsg", fbSimplify);
oKindTable<OrderHandler> OrderMsg("OrderMsg", fbOrder);
oKindTable<EquivalentHandler> EquivalentMsg("EquivalentMsg", fbEquivalent);
oKindTable<CommuHandler> CommuMsg("CommuMsg", fbCommu);
oKindTable<EncodeHandler> EncodeMsg("EncodeMsg", fbEncode);
oKindTable<ExpandHandler> ExpandMsg("ExpandMsg", fbExpand);
oKindTable<CollectHandler> CollectMsg("CollectMsg", fbCollect);
oKindTable<DerivativeHandler> DerivativeMsg("DerivativeMsg", fbDerivative);
oKindTable<UnWrapHandler> UnWrapMsg("UnWrapMsg", fbUnWrap);
oKindTable<CalcHandler> CalcMsg("CalcMsg", fbCalc);
oKindTable<SizeHandler> SizeMsg("SizeMsg", fbSize);
oKindTable<DrawHandler> DrawMsg("DrawMsg", fbDraw);
oKindTable<ClickHandler> ClickMsg("ClickMsg", fbClick);
oKindTable<RClickHandler> RClickMsg("RClickMsg", fbRClick);
oKindTable<CursorHandler> CursorMsg("CursorMsg", fbCursor);
oKindTable<KeyHandler> KeyMsg("KeyMsg", fbKey);
oKindTable<HiliteRectHandler> HiliteRectMsg("HiliteRectMsg", fbHiliteRect);
oKindTable<TextHandler> TextMsg("TextMsg", fbText);
oKindTable<ExprHandler> ExprMsg("ExprMsg", fbExpr);

// The static is built on the first call, so a layer may install its hooks from any file's start-up
// code.
oExprHooks& ExprHooks() {
  static oExprHooks hooks;
  return hooks;
}

// Assigns into the same object, so references from ExprHooks() stay valid, but each layer must
// install its hooks again.
void ResetExprHooks() { ExprHooks() = oExprHooks{}; }

// Declared in copy_dispose.cpp, which owns the copy and dispose handlers.
void RegisterCopyDisposeHandlers();

namespace {
bool tablesReady = false;
}

// The flag is set before registering, so a nested call would return at once instead of registering
// again.
void InitObjTables() {
  if (tablesReady) return;
  tablesReady = true;
  RegisterCopyDisposeHandlers();
}

// Handlers that other layers registered are dropped too, and only DispMsg and DupMsg are refilled
// here; the other tables answer with their original fallbacks until their layers register again.
void ResetObjTables() {
  // The tables have different types, so each is reached through a lambda; the unary plus turns it
  // into a plain function pointer, giving the list one element type. A new table needs an entry
  // here to be reset.
  for (auto* reset : {+[] { DispMsg.Reset(); }, +[] { DupMsg.Reset(); },
                      +[] { IsConMsg.Reset(); }, +[] { IsLinMsg.Reset(); },
                      +[] { SimplifyMsg.Reset(); }, +[] { OrderMsg.Reset(); },
                      +[] { EquivalentMsg.Reset(); }, +[] { CommuMsg.Reset(); },
                      +[] { EncodeMsg.Reset(); }, +[] { ExpandMsg.Reset(); },
                      +[] { CollectMsg.Reset(); }, +[] { DerivativeMsg.Reset(); },
                      +[] { UnWrapMsg.Reset(); },
                      +[] { CalcMsg.Reset(); }, +[] { SizeMsg.Reset(); },
                      +[] { DrawMsg.Reset(); }, +[] { ClickMsg.Reset(); },
                      +[] { RClickMsg.Reset(); }, +[] { CursorMsg.Reset(); },
                      +[] { KeyMsg.Reset(); }, +[] { HiliteRectMsg.Reset(); },
                      +[] { TextMsg.Reset(); }, +[] { ExprMsg.Reset(); }}) {
    reset();
  }
  // With the flag still set, InitObjTables would return at once and leave copying and disposing to
  // the fallbacks.
  tablesReady = false;
  InitObjTables();
}
