// The editor's one-level undo: a copy of the edited tree and its selection taken before an edit;
// Undo swaps it in and keeps the replaced tree, so a second Undo redoes.
#include <cstring>

#include "core/memory.h"
#include "editor/editing.h"

// Keeps one snapshot, a duplicate of the edited tree with a selection list aimed at the
// duplicate's own nodes, and installs it again on request. eUndoSave fills the statics; eDoUndo
// takes them out, and only for the context they came from. The statics own tree and list, so
// eResetUndo frees both.
static eExpr* undoTree = nullptr;
static ExprContext* undoContext = nullptr;
static esel* undoSel = nullptr;
static int32_t selsallocated = 0;
void* undoCommentObj = nullptr;
void* UndoNotebook = nullptr;
int32_t LastWasTyping = 0;

// Climbs from node to root, then comes back down through copy by the same child indices, so copy
// must still have root's shape. A node outside root gives null.
eExpr* eGetCousin(eExpr* node, eExpr* root, eExpr* copy) {
  if (!node) return nullptr;
  if (node == root) return copy;
  if (!node->parent) return nullptr;
  eExpr* p = eGetCousin(node->parent, root, copy);
  return p ? p->get(node->index) : nullptr;
}

bool eHasUndo() { return undoTree != nullptr; }

void eUndoSave(int32_t kind) {
  // A run of saves of one nonzero kind keeps the snapshot of its first; kind 0 is not skipped
  // here.
  if (kind != 0 && kind == LastWasTyping) return;
  LastWasTyping = kind;
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->root) return;
  eExpr* copy = eDuplicate(ctx->root);
  delete undoTree;
  undoTree = copy;
  undoContext = ctx;
  if (ctx->selCapacity > selsallocated) {
    if (undoSel) _oDisposeMem(undoSel);
    undoSel = nullptr;
    selsallocated = 0;
    undoSel = static_cast<esel*>(oAllocMem(sizeof(esel) * static_cast<size_t>(ctx->selCapacity)));
    selsallocated = ctx->selCapacity;
  }
  int32_t n = eSelCount(ctx->sels), k = 0;
  for (; k < n; k++) {
    esel e = ctx->sels[k];
    e.node = e.node == ctx->root ? undoTree : eGetCousin(e.node, ctx->root, undoTree);
    undoSel[k] = e;
    if (!e.node) break;
  }
  if (k == n) undoSel[n] = {nullptr, 0, 0, 0, 0};
  undoCommentObj = eHooks().editedComment ? eHooks().editedComment() : nullptr;
  UndoNotebook = eHooks().activeNotebook ? eHooks().activeNotebook() : nullptr;
}

void eResetUndo() {
  delete undoTree;
  undoTree = nullptr;
  if (undoSel) _oDisposeMem(undoSel);
  undoSel = nullptr;
  selsallocated = 0;
  undoContext = nullptr;
  undoCommentObj = nullptr;
  UndoNotebook = nullptr;
  // The next typing run, wherever it is, takes a snapshot of its own.
  LastWasTyping = 0;
}

void eForgetUndoOf(void* comment, void* notebook) {
  if ((comment && comment == undoCommentObj) || (notebook && notebook == UndoNotebook)) eResetUndo();
}

void eDoUndo() {
  if (!undoTree || undoContext != TheExprContext || !TheExprContext) return;
  ExprContext* ctx = TheExprContext;
  eExpr* tree = undoTree;
  esel* sels = undoSel;
  // Emptied before the edit starts: an eUndoSave during it would otherwise delete the tree about
  // to be installed.
  undoTree = nullptr;
  undoSel = nullptr;
  selsallocated = 0;
  struct Owner {
    eExpr* tree;
    esel* sels;
    ~Owner() {
      delete tree;
      if (sels) _oDisposeMem(sels);
    }
  } owner{tree, sels};
  PrePreModify(0);
  if (ctx->sels) ctx->sels[0].node = nullptr;
  PreModify(ctx->root);
  // From here the tree belongs to the context, so Owner frees only the list.
  owner.tree = nullptr;
  if (eHooks().installRoot) {
    eHooks().installRoot(tree);
  } else {
    delete ctx->root;
    ctx->root = tree;
  }
  for (esel* e = sels; e && e->node; e++) eSelectSel(e);
  PostModify(ctx->root);
  ClosePostModify();
}
