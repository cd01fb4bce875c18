// Deep copy and disposal of trees: DupObj and DisposeObj and the per-kind handlers behind them.
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/not_built.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/tree_ops.h"

namespace {

// Depth of quiet copies and disposals in progress: they neither breathe nor raise.
int32_t quietDepth = 0;

struct QuietScope {
  QuietScope() { ++quietDepth; }
  ~QuietScope() { --quietDepth; }
};

// Disposals in progress, nested calls included. A disposal always runs to its end: an error met
// on the way (an unset hook, a cancel from the breath function) is kept in pendingCode and
// raised by the outermost disposal once everything is freed, so no half-freed tree is left.
int32_t disposeDepth = 0;
int16_t pendingCode = 0;
// Nodes met where the stack was short: the outermost disposal frees them from its own frame, so
// freeing a tree of any depth needs only a bounded stack.
std::vector<Obj**> deferred;

// Quiet copies in progress, and whether one of them met a tree deeper than the stack left to it.
int32_t quietCopies = 0;
bool copyCutShort = false;

void KeepUntilDisposed(int16_t code) {
  if (pendingCode == 0) pendingCode = code;
}

void Breathe() {
  if (quietDepth != 0) return;
  if (disposeDepth == 0) {
    oTakeABreath();
  } else if (int16_t code = oCatchError([] { oTakeABreath(); })) {
    KeepUntilDisposed(code);
  }
}

// Calls a hook of a higher layer. An unset hook raises as oMissingHook says (inside a disposal
// once the disposal is done), except inside a quiet copy or disposal, which must not raise.
template <class R, class... P, class... A>
R CallHook(const std::function<R(P...)>& hook, const char* name, A&&... args) {
  if (!hook) {
    if (quietDepth == 0) {
      const std::string slot = std::string("ExprHooks.") + name;
      if (disposeDepth == 0) oMissingHook(slot.c_str());
      KeepUntilDisposed(oCatchError([&] { oMissingHook(slot.c_str()); }));
    }
    _oAssertionFailure(__FILE__, __LINE__, name);
    if constexpr (!std::is_void_v<R>) return R{};
    else return;
  } else {
    return hook(std::forward<A>(args)...);
  }
}

Obj** DupDispatch(Obj** obj);

// Owns a copy under construction, so that an error raised while it is built (13091 from the
// breath function, a full heap, a hook) frees it. Until the copy owns its kind's resources
// (raw), only its children and the extra handles recorded here are freed, then its block;
// once it does (full), it is disposed through its kind's handler.
class CopyGuard {
 public:
  explicit CopyGuard(Obj** copy) : copy_(copy) {}
  ~CopyGuard() {
    if (copy_ == nullptr) return;
    QuietScope quiet;
    if (full_) {
      DisposeObjQuiet(copy_);
      return;
    }
    for (int32_t i = FirstSubObj(copy_); i < (*copy_)->count; ++i) {
      Obj** child = SubObj(copy_, i);
      PutSlotObj(copy_, i, nullptr);
      DisposeObjQuiet(child);
    }
    for (Obj** h : extra_) {
      if (h) _DisposeObjHandle(h);
    }
    DropObjZone(copy_);
    _DisposeObjHandle(copy_);
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;

  void OwnExtra(int32_t k, Obj** h) { extra_[k] = h; }
  void Full() { full_ = true; }
  Obj** Release() {
    Obj** c = copy_;
    copy_ = nullptr;
    return c;
  }

 private:
  Obj** copy_;
  bool full_ = false;
  Obj** extra_[2] = {nullptr, nullptr};
};

// Clears the child slots of a fresh byte copy, which still point at the source's children.
void ClearChildSlots(Obj** copy) {
  for (int32_t i = FirstSubObj(copy); i < (*copy)->count; ++i) PutSlotObj(copy, i, nullptr);
}

// Fills the cleared child slots of copy with copies of source's children.
void CopyChildren(Obj** source, Obj** copy) {
  int32_t n = (*source)->count;
  for (int32_t i = FirstSubObj(source); i < n; ++i) {
    Obj** child = SubObj(source, i);
    if (child == nullptr) continue;
    Obj** c = DupDispatch(child);
    PutSlotObj(copy, i, c);
    if (c) {
      (*c)->parent = copy;
      (*c)->index = i;
    }
  }
}

// ---- Copy handlers ----------------------------------------------------------------------

void duX(Obj** source, Obj*** copy) { *copy = duXCopy(source); }

void duOther(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  ClearChildSlots(c);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

void duTheory(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  ClearChildSlots(c);
  // The copy gets its own knowledge when it is compiled; a main theory keeps its notebook.
  SetKnowledgeHandle(c, nullptr);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

void duGraph(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  ClearChildSlots(c);
  SetKnowledgeHandle(c, nullptr);
  SetGraphContings(c, nullptr);
  Obj** contings = GraphContings(source);
  _ObjHandleCopy(&contings);
  SetGraphContings(c, contings);
  SetGraphFlagByte(c, GraphFlagByte(c) | 0x04);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

// Plot copy up to (not including) its children: the drawing cache is un-shared.
Obj** duPlotShell(Obj** source, CopyGuard& owner, Obj** c) {
  ClearChildSlots(c);
  SetPlotCacheHandle(c, nullptr);
  Obj** cache = PlotCacheHandle(source);
  _ObjHandleCopy(&cache);
  SetPlotCacheHandle(c, cache);
  owner.OwnExtra(0, cache);
  return c;
}

void duPlot(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  duPlotShell(source, owner, c);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

void duGrid(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  duPlotShell(source, owner, c);
  CallHook(ExprHooks().duGridCache, "duGridCache", c);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

void duConc(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  ClearChildSlots(c);
  // The hook gives the copy its own dependency list; until then the copy must not point at the
  // source's, which disposing the copy would free.
  SetDependencyList(c, nullptr);
  CallHook(ExprHooks().DupConclusion, "DupConclusion", c, source);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

void duComment(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  ClearChildSlots(c);
  CallHook(ExprHooks().DuplicateComment, "DuplicateComment", c);
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

void duPict(Obj** source, Obj*** copy) {
  Obj** c = duXCopy(source);
  CopyGuard owner(c);
  ClearChildSlots(c);
  SetPictureRecord(c, CallHook(ExprHooks().oDuplicateUFO, "oDuplicateUFO", PictureRecord(source)));
  owner.Full();
  CopyChildren(source, c);
  *copy = owner.Release();
}

// ---- Dispose handlers -------------------------------------------------------------------

void DropCachedPicture(Obj** obj) {
  if (IsCached(obj)) CallHook(ExprHooks().DePxCache, "DePxCache", obj);
}

void diExpr(Obj** obj);

void DisposeChildren(Obj** obj, int32_t from) {
  for (int32_t i = from; i < (*obj)->count; ++i) {
    Obj** child = SubObj(obj, i);
    if (child == nullptr) continue;
    PutSlotObj(obj, i, nullptr);
    NoteUnlinked(child);
    (*child)->parent = nullptr;
    // A leaf disposed by the plain handler, with no picture to drop, is only its block: the
    // commonest child (numbers and names) skips the checks a whole tree needs.
    uint8_t kind = (*child)->type;
    if ((*child)->count == 0 && kind >= ' ' && kind <= OBJ_LASTTYPE && DispMsg[kind] == diExpr &&
        !IsCached(child)) {
      DropObjZone(child);
      _DisposeObjHandle(child);
      continue;
    }
    DisposeObj(child);
  }
}

void diExpr(Obj** obj) {
  int32_t count = (*obj)->count;
  // A table ('N') keeps a cached picture like the other statements; drop it, or a later node
  // that gets the same handle would be painted with it.
  DropCachedPicture(obj);
  DisposeChildren(obj, 0);
  DropObjZone(obj);
  _DisposeObjHandle(obj);
  if (count >= 2) Breathe();
}

void diProp(Obj** obj) {
  DropCachedPicture(obj);
  DisposeChildren(obj, FirstSubObj(obj));
  DropObjZone(obj);
  _DisposeObjHandle(obj);
}

// A record too short for its kind's payload words (a malformed record) has nothing there to free.
bool HasPayload(Obj** obj) {
  if ((*obj)->count >= FirstSubObj(obj)) return true;
  _oAssertionFailure(__FILE__, __LINE__, "record shorter than its payload words");
  return false;
}

void FreeKnowledgeOf(Obj** theory) {
  if (!HasPayload(theory)) return;
  void* k = KnowledgeHandle(theory);
  if (k == nullptr) return;
  SetKnowledgeHandle(theory, nullptr);
  CallHook(ExprHooks().FreeKnowledge, "FreeKnowledge", k);
}

void ResetIfCurrent(Obj** theory) {
  if (TheTheory == theory) CallHook(ExprHooks().ResetTheory, "ResetTheory");
}

void diConclusion(Obj** obj) {
  CallHook(ExprHooks().DeFrockConclusion, "DeFrockConclusion", obj);
  Obj** deps = DependencyList(obj);
  SetDependencyList(obj, nullptr);
  if (deps) _DisposeObjHandle(deps);
  diProp(obj);
}

void diPlotCache(Obj** obj) {
  Obj** cache = HasPayload(obj) ? PlotCacheHandle(obj) : nullptr;
  if (cache) {
    SetPlotCacheHandle(obj, nullptr);
    _DisposeObjHandle(cache);
  }
  diProp(obj);
}

// A grid plot's cache handle (payload word 0) is its grid cache, which holds curve caches: the
// graphs layer frees both.
void diGrid(Obj** obj) {
  CallHook(ExprHooks().diGridCache, "diGridCache", obj);
  diProp(obj);
}

void diGraph(Obj** obj) {
  CallHook(ExprHooks().StopMovingGraphs, "StopMovingGraphs");
  CallHook(ExprHooks().InvalidateAnimatedGraph, "InvalidateAnimatedGraph", obj);
  if (HasPayload(obj)) {
    Obj** contings = GraphContings(obj);
    SetGraphContings(obj, nullptr);
    if (contings) _DisposeObjHandle(contings);
  }
  ResetIfCurrent(obj);
  FreeKnowledgeOf(obj);
  diProp(obj);
}

void diTheory(Obj** obj) {
  ResetIfCurrent(obj);
  FreeKnowledgeOf(obj);
  diProp(obj);
}

void diComment(Obj** obj) {
  CallHook(ExprHooks().DisposeComment, "DisposeComment", obj);
  diProp(obj);
}

void diPict(Obj** obj) {
  mUFO* pict = PictureRecord(obj);
  SetPictureRecord(obj, nullptr);
  if (pict) CallHook(ExprHooks().oDisposeUFO, "oDisposeUFO", pict);
  diProp(obj);
}

}  // namespace

bool ObjQuietMode() { return quietDepth != 0; }

namespace {
void RegisterOwnHandlers(oKindTable<DispHandler>& disp, oKindTable<DupHandler>& dup);
}

Obj** duXCopy(Obj** source) {
  // Breathe before allocating, so that a cancel leaves nothing half made.
  Breathe();
  int32_t size = _GetObjHandleSize(source);
  Obj** copy = AllocCopyHandle(size);
  memcpy(*copy, *source, static_cast<size_t>(size));
  (*copy)->parent = nullptr;
  // The byte copy shares the source's box: the copy gets its own, or gives its block back when
  // the heap has no room for one.
  if (int16_t code = oCatchError([&] { CopyObjZone(source, copy); })) {
    _DisposeObjHandle(copy);
    oError(code);
  }
  return copy;
}

void RegisterCopyDisposeHandlers() {
  // Entries registered before this runs are kept: they were put there on purpose.
  oKindTable<DispHandler> disp("DispMsg", nullptr);
  oKindTable<DupHandler> dup("DupMsg", nullptr);
  RegisterOwnHandlers(disp, dup);
  for (int32_t k = 32; k < 128; ++k) {
    auto kind = static_cast<uint8_t>(k);
    if (disp.Has(kind) && !DispMsg.Has(kind)) DispMsg.Register(kind, disp[kind]);
    if (dup.Has(kind) && !DupMsg.Has(kind)) DupMsg.Register(kind, dup[kind]);
  }
}

namespace {
void RegisterOwnHandlers(oKindTable<DispHandler>& disp, oKindTable<DupHandler>& dup) {
  for (int32_t k = 32; k < 128; ++k) {
    auto kind = static_cast<uint8_t>(k);
    uint8_t map = KindMap(kind);
    if (map == 0) continue;
    if (map & kMapExpr) disp.Register(kind, diExpr);
    dup.Register(kind, duOther);
  }
  for (uint8_t k : {'\'', '?', '`', 'i', 'n', 'r', 'v'}) dup.Register(k, duX);
  for (uint8_t k : {'D', 'F', 'L', 'O', 'S', 'X', 'Y'}) {
    dup.Register(k, duPlot);
    disp.Register(k, diPlotCache);
  }
  for (uint8_t k : {'A', 'B', 'H', 'I', 'V'}) disp.Register(k, diProp);
  disp.Register('N', diExpr);
  dup.Register('R', duGrid);
  disp.Register('R', diGrid);
  dup.Register('C', duConc);
  disp.Register('C', diConclusion);
  for (uint8_t k : {'G', 'Z'}) {
    dup.Register(k, duGraph);
    disp.Register(k, diGraph);
  }
  for (uint8_t k : {'M', 'T'}) {
    dup.Register(k, duTheory);
    disp.Register(k, diTheory);
  }
  dup.Register('P', duPict);
  disp.Register('P', diPict);
  dup.Register('Q', duComment);
  disp.Register('Q', diComment);
}
}  // namespace

namespace {
Obj** DupDispatch(Obj** obj) {
  if (obj == nullptr || (*obj)->type < ' ') {
    _oAssertionFailure(__FILE__, __LINE__, "DupObj");
    return nullptr;
  }
  // A tree deeper than the stack allows: a copy raises 13176 (its partial copy is freed); a
  // quiet copy, which must not raise, goes on into the reserve and is given up where that ends.
  if (quietDepth == 0) {
    oCheckStack();
  } else if (oStackExhausted()) {
    copyCutShort = true;
    return nullptr;
  }
  InitObjTables();
  Obj** copy = nullptr;
  DupMsg[(*obj)->type](obj, &copy);
  if (copy) {
    (*copy)->flags &= static_cast<uint8_t>(~(kFlagSizeValid | kFlagDrawn));
    (*copy)->parent = nullptr;
    if (IsKeptStatement(obj)) CopyKeptText(obj, copy);
  }
  return copy;
}
}  // namespace

Obj** DupObj(Obj** obj) { return DupDispatch(obj); }

Obj** DupObjQuiet(Obj** obj) {
  const bool outermost = quietCopies == 0;
  if (outermost) copyCutShort = false;
  struct Count {
    Count() { ++quietCopies; }
    ~Count() { --quietCopies; }
  } count;
  QuietScope quiet;
  Obj** copy = DupDispatch(obj);
  if (outermost && copyCutShort) {
    copyCutShort = false;
    DisposeObjQuiet(copy);
    return nullptr;
  }
  return copy;
}

namespace {
void DisposeDeferred() {
  while (!deferred.empty()) {
    Obj** next = deferred.back();
    deferred.pop_back();
    DispMsg[(*next)->type](next);
  }
}
}  // namespace

void DisposeObj(Obj** obj) {
  if (obj == nullptr) return;
  if ((*obj)->type < ' ' || (*obj)->type > OBJ_LASTTYPE) {
    _oAssertionFailure(__FILE__, __LINE__, "(*obj)->type >= ' ' && (*obj)->type <= OBJ_LASTTYPE");
    return;
  }
  InitObjTables();
  if (IsKeptStatement(obj)) ForgetKeptText(obj);
  if (disposeDepth > 0) {
    if (oStackOverflow()) {
      // Its parent goes before it does.
      NoteUnlinked(obj);
      (*obj)->parent = nullptr;
      deferred.push_back(obj);
      return;
    }
    ++disposeDepth;
    struct Leave {
      ~Leave() { --disposeDepth; }
    } leave;
    DispMsg[(*obj)->type](obj);
    return;
  }
  // The outermost disposal. Should a hook raise all the same, what waits is freed quietly.
  struct Outermost {
    bool done = false;
    Outermost() { ++disposeDepth; }
    ~Outermost() {
      if (!done) {
        QuietScope quiet;
        DisposeDeferred();
        pendingCode = 0;
      }
      --disposeDepth;
    }
  } outermost;
  DispMsg[(*obj)->type](obj);
  DisposeDeferred();
  outermost.done = true;
  const int16_t code = pendingCode;
  pendingCode = 0;
  if (code != 0 && quietDepth == 0) oError(code);
}

void DisposeObjQuiet(Obj** obj) noexcept {
  QuietScope quiet;
  DisposeObj(obj);
}
