// Writing expressions as typed text: the per-kind text writers reached through TextMsg, the
// parentheses that precedence needs, the line-continuation rule, names with the apostrophe
// notation, numbers, and statement paths.
#pragma once

#include <cstdint>
#include <string>

#include "core/output_streams.h"

struct Obj;

inline constexpr int16_t kErrUnwritablePath = 13321;

// One writing of notebook text: the stream written to and the switches of that writing. The
// saver, the clipboard copier, the web-page writer and every other writer of notebook text
// makes one for the writing and hands it down to the text writers; a writing inside another
// (a label's text while a notebook is saved) has its own.
class NotebookWriter {
 public:
  // Writes to stream, which stays the caller's.
  explicit NotebookWriter(oOStream* stream) : stream_(stream) {}
  // Writes to a memory block of its own, taken with Finish or TakeText.
  NotebookWriter();
  ~NotebookWriter();
  NotebookWriter(const NotebookWriter&) = delete;
  NotebookWriter& operator=(const NotebookWriter&) = delete;

  oOStream* stream() const { return stream_; }
  int32_t count() const { return stream_->count; }
  void put(const char* text) { stream_->putString(text); }
  void putChar(char c) { stream_->putChar(c); }
  void putText(const char* text, int32_t length) { stream_->putText(text, length); }
  void putF(const char* format, ...) Q_PRINTF_LIKE(2, 3);
  // A writer of its own block: the text as an oAllocMem block (freed with _oDisposeMem), or as
  // a string. The writer writes nothing more after either.
  char* Finish(int32_t* length);
  std::string TakeText();

  // The next node starting beyond this position breaks the line ("~" and a line feed).
  int32_t lineBreakAt = 0;
  uint8_t displayedDigits = 0;  // reals at the displayed digits (clipboard text), else in full
  uint8_t graphCaches = 0;      // plot caches go into the text
  uint8_t conclusionSteps = 0;  // record s follows conclusions
  // Text for a reader rather than for typing back (a picture's alternative text): names with
  // their own characters (pi as its letter, not 'p) and a function's call such as sqrt(x+1)
  // without parentheses of its own, which only the keys' typing model needs.
  uint8_t forReaders = 0;

 private:
  oOStream* stream_;
  oOMemoryStream* memory_ = nullptr;  // the writer's own block, until finished
};

// Writes node and its subtree; inInfix: node is an operand of an infix or postfix operator.
void PutObj(NotebookWriter& out, Obj** node, uint8_t inInfix);
void txOpFunction(NotebookWriter& out, Obj** node, const char* name);
void txAllSubs(NotebookWriter& out, Obj** statement);
void txAllProps(NotebookWriter& out, Obj** theory);
// The expression as typed text on one line (no line breaks), reals in full; inInfix as for
// PutObj.
std::string InfixText(Obj** node, uint8_t inInfix = 0);
// Writes the statement's path ("%hd " numbers, then "-1 "); 0 (after showing 13321 and writing
// "-1 ") when the statement is not reachable from the main theory through theories.
uint8_t SaveSpot(NotebookWriter& out, Obj** statement);
// Whether SaveSpot could write the path of statement (nothing is written or shown).
bool CanSaveSpot(Obj** statement);
// Fills TextMsg with the expression writers and the statement record writers of this layer.
void InstallTextWriters();
