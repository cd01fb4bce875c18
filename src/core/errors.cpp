// Error frames and 16-bit error codes.
#include "core/errors.h"

#include <cstring>

#include "core/assertion_log.h"

// ErrorCount is the number of open error frames: mNewErrFrame raises it, oEndCatchError lowers it,
// and oError throws an oErrorException without changing it. An error can carry an auxiliary
// painter in oErrorAux, for which oErrorAuxString supplies a plain text version. Hooks let other
// code follow each raise and drop.
int16_t ErrorCount = 0;
oErrorAuxProc oErrorAux = nullptr;
char oErrorAuxText[256] = {};

namespace {
oAuxTextPainter gAuxTextPainter = nullptr;
oErrorRaiseHook gRaiseHook = nullptr;
oErrorDropHook gDropHook = nullptr;
}

void mNewErrFrame() {
  // Tested before counting, so a refused frame leaves the count as it was.
  if (ErrorCount >= kMaxErrorFrames) oError(kErrTooManyFrames);
  ++ErrorCount;
}

void oEndCatchError() {
  if (ErrorCount > 0) {
    --ErrorCount;
  } else {
    _oAssertionFailure("core/errors.cpp", __LINE__, "Error Stack Underflow");
  }
}

void oError(int16_t code) {
  // Runs before the throw, while the raising code's stack is still intact.
  if (gRaiseHook) gRaiseHook(code);
  if (ErrorCount <= 0) {
    // A raise outside every frame is a programming error: log it; the count stays at zero and
    // the raise ends at the outermost handler of the main routine.
    oDropError();
    _oAssertionFailure("core/errors.cpp", __LINE__, "Error Stack Underflow");
  }
  throw oErrorException{code};
}

int16_t oCheck(int16_t code) {
  if (code != 0) oError(code);
  return 0;
}

void oUnimplemented() { oError(kErrUnimplemented); }

void oDropError() {
  oErrorAux = nullptr;
  if (gDropHook) gDropHook();
}

void oSetErrorAttachHooks(oErrorRaiseHook raise, oErrorDropHook drop) {
  gRaiseHook = raise;
  gDropHook = drop;
}

void oErrorAuxString(const char* text) {
  if (text == nullptr) {
    oErrorAuxText[0] = 0;
    oErrorAux = nullptr;
    return;
  }
  // Keeps at most 255 characters, leaving room for the terminator.
  size_t n = strnlen(text, sizeof oErrorAuxText - 1);
  memcpy(oErrorAuxText, text, n);
  oErrorAuxText[n] = 0;
  oErrorAux = oErrorAuxStringProc;
}

const char* oGetErrorAuxString() {
  // The buffer keeps old text after oDropError, so only the procedure pointer tells whether it is
  // current.
  return oErrorAux == oErrorAuxStringProc ? oErrorAuxText : nullptr;
}

void oErrorAuxStringProc(oGraphPort* port, oZone* zone) {
  if (gAuxTextPainter) gAuxTextPainter(port, zone, oErrorAuxText);
}

void oSetAuxTextPainter(oAuxTextPainter painter) { gAuxTextPainter = painter; }

void mErrorCountCheckup(int16_t) {}
void mExitError() {}
