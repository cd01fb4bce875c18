// Errors raised with an expression attached, and the ownership of that attachment.
#include "expr/error_obj.h"

#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"

Obj** ErrorObj = nullptr;

namespace {

bool owned = false;
bool hooksInstalled = false;
bool copying = false;
ErrorObjPainter painter = nullptr;

void FreeOwned() {
  if (owned && ErrorObj) {
    Obj** copy = ErrorObj;
    ErrorObj = nullptr;
    DisposeObjQuiet(copy);
  }
  owned = false;
}

// Runs in oError before the code unwinds: the attached node becomes the error state's own
// copy, because the frame owner may dispose the original before the dialog is shown.
void OnRaise(int16_t) {
  if (ErrorObj == nullptr || copying) return;
  if (oErrorAux != errorauxproc) {
    // Another extra replaced the node since it was attached: forget the node.
    FreeOwned();
    ErrorObj = nullptr;
    return;
  }
  if (owned) return;
  Obj** source = ErrorObj;
  ErrorObj = nullptr;
  oErrorAux = nullptr;
  copying = true;
  struct Done {
    ~Done() { copying = false; }
  } done;
  Obj** copy = DupObjQuiet(source);
  ErrorObj = copy;
  owned = copy != nullptr;
  oErrorAux = copy ? errorauxproc : nullptr;
}

void OnDrop() {
  FreeOwned();
  ErrorObj = nullptr;
}

// Attaches node; takes ownership when own is set.
void Attach(Obj** node, bool own) {
  InitErrorObj();
  if (node != ErrorObj) {
    FreeOwned();
    ErrorObj = node;
    owned = own && node != nullptr;
  }
  oErrorAux = node ? errorauxproc : nullptr;
}

}  // namespace

void InitErrorObj() {
  if (hooksInstalled) return;
  hooksInstalled = true;
  oSetErrorAttachHooks(OnRaise, OnDrop);
}

bool ErrorObjOwned() { return owned; }

void ErrorNObj(int16_t code, Obj** obj) {
  Attach(obj, false);
  oError(code);
}

int16_t ErrorNObjDialog(int16_t code, Obj** obj) {
  Attach(obj, false);
  int16_t answer = oErrorDialog(code);
  ResetErrorNObj();
  return answer;
}

void ErrorWStr(int16_t code, const char* text) {
  Attach(NewSym(text), true);
  oError(code);
}

int16_t ErrorWStrDialog(int16_t code, const char* text) {
  Obj** sym = NewSym(text);
  int16_t answer = ErrorNObjDialog(code, sym);
  DisposeObj(sym);
  return answer;
}

oErrorAuxProc* SetErrorNObj(Obj** obj) {
  Attach(obj, false);
  return &oErrorAux;
}

void ResetErrorNObj() {
  FreeOwned();
  ErrorObj = nullptr;
  oErrorAux = nullptr;
}

void errorauxproc(oGraphPort* port, oZone* zone) {
  if (ErrorObj == nullptr || painter == nullptr) return;
  uint8_t kind = (*ErrorObj)->type;
  if (kind < ' ' || kind > '}') return;
  painter(port, zone, ErrorObj);
}

void SetErrorObjPainter(ErrorObjPainter p) { painter = p; }
