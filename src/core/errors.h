// Error frames and 16-bit error codes: every failure in the program travels as one code that
// unwinds to the innermost open error frame.
#pragma once

#include <cstdint>
#include <new>

class oGraphPort;
struct oZone;

// Codes raised by the runtime itself. Negative codes are platform results and small positive
// ones C-library errno values; both pass through unchanged.
enum : int16_t {
  kErrFileNotFound = -43,
  kErrMemFull = -108,
  kErrCancel = 13091,        // the user cancelled long work
  kErrNoTextFormat = 13092,  // message used when a code has no text of its own
  kErrLowMemory = 13097,
  kErrTooManyFrames = 13129,
  kErrUnimplemented = 13134,
  kErrBadData = 13136,
  kErrNoMemoryQuit = 13140,
  kErrTooDeep = 13176,       // a tree deeper than the stack can walk
};

inline constexpr int16_t kMaxErrorFrames = 40;

// Number of error frames in use, 0..40.
extern int16_t ErrorCount;

// What a raise carries while it unwinds to a frame. Deliberately not a std::exception, so that
// only error frames catch it.
struct oErrorException {
  int16_t code;
};

// Painter of the error dialog's extra area, or null when the error carries no extra.
using oErrorAuxProc = void (*)(oGraphPort*, oZone*);
extern oErrorAuxProc oErrorAux;
extern char oErrorAuxText[256];

// Counts a new frame in use; with all 40 in use raises 13129 into the innermost existing frame.
void mNewErrFrame();
// Closes the innermost frame; closing with no frame open is logged and ignored.
void oEndCatchError();
[[noreturn]] void oError(int16_t code);
// Raises code when it is not zero; returns 0 otherwise.
int16_t oCheck(int16_t code);
[[noreturn]] void oUnimplemented();
// Discards the extra attached to the error just handled.
void oDropError();
// Attaches text (at most 255 characters) as the extra of the next error; null clears it.
void oErrorAuxString(const char* text);
// The attached text while the text painter is attached, else null.
const char* oGetErrorAuxString();
// The text painter; drawing goes through a hook that the typesetting layer installs.
void oErrorAuxStringProc(oGraphPort* port, oZone* zone);
using oAuxTextPainter = void (*)(oGraphPort*, oZone*, const char* text);
void oSetAuxTextPainter(oAuxTextPainter painter);

// Hooks of a higher layer that attaches its own extras to errors (an expression to show): the
// raise hook runs in oError before the code unwinds, the drop hook in oDropError. Null: none.
using oErrorRaiseHook = void (*)(int16_t code);
using oErrorDropHook = void (*)();
void oSetErrorAttachHooks(oErrorRaiseHook raise, oErrorDropHook drop);

// Hooks of the event loop and of program exit; they do nothing.
void mErrorCountCheckup(int16_t code);
void mExitError();

// Runs work as a protected region. Returns 0 when the work ended normally, or the code that
// a raise inside it delivered; by then the region's frame is closed, so a raise from the
// caller's handling goes to the next frame outward. Memory exhaustion inside the work
// arrives as -108.
template <class Work>
int16_t oCatchError(Work&& work) {
  struct FrameCloser {
    ~FrameCloser() { oEndCatchError(); }
  };
  mNewErrFrame();
  try {
    FrameCloser closer;
    work();
  } catch (const oErrorException& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  return 0;
}
