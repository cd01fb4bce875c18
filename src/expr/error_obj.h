// Errors that show an expression: an error raised with a node attached, which the error
// dialog draws under its message.
//
// SetErrorNObj only points at the node. When an error is raised while a node is attached, the
// attachment becomes a private copy owned by the error state (references inside still point at
// their declarations), so a frame owner may dispose the original tree before the dialog is
// shown. oDropError and ResetErrorNObj free that copy.
#pragma once

#include <cstdint>

#include "core/errors.h"
#include "expr/obj.h"

// The node the next error dialog draws; null when none.
extern Obj** ErrorObj;

// Attaches obj and raises code.
[[noreturn]] void ErrorNObj(int16_t code, Obj** obj);
// Attaches obj, shows the error dialog without unwinding, detaches; returns the dialog's answer.
int16_t ErrorNObjDialog(int16_t code, Obj** obj);
// ErrorNObj / ErrorNObjDialog with a new symbol holding text.
[[noreturn]] void ErrorWStr(int16_t code, const char* text);
int16_t ErrorWStrDialog(int16_t code, const char* text);
// Attaches obj without raising; returns the address of the dialog's drawing hook slot.
oErrorAuxProc* SetErrorNObj(Obj** obj);
// Detaches (both globals null), freeing an owned copy.
void ResetErrorNObj();
// True when ErrorObj is the error state's own copy.
bool ErrorObjOwned();

// The dialog's drawing hook while a node is attached: draws ErrorObj through the painter that
// the typesetting layer registers (nothing when none is registered).
void errorauxproc(oGraphPort* port, oZone* zone);
using ErrorObjPainter = void (*)(oGraphPort* port, oZone* zone, Obj** node);
void SetErrorObjPainter(ErrorObjPainter painter);

// Installs the raise and drop hooks in the error machinery. Idempotent; the entry points above
// call it.
void InitErrorObj();
