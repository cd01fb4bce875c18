// Reading notebook text: the reading loop that types a notebook file (or record text from the
// clipboard) through the notebook's character handler, the dispatch of escape records by their
// letter, the field parsers every record reader shares, statement paths, and the input stream
// that counts lines so that a read error can name the line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/input_streams.h"
#include "core/zone.h"
#include "notebook/selection.h"
#include "notebook/session.h"

struct Obj;

inline constexpr int16_t kErrBadFileData = 13136;

// ---- escape records ----
// A record reader: gets the selection entry saved for its place (the notebook's selection is
// empty when it starts) and leaves the selection where the following text is to be typed.
using RecordReader = void (*)(Sel* place);
// Installs the reader of a record letter (0x40..0x77); graphs, comments and tables register
// theirs at start-up. A letter nobody registered reads as 13134 when it is one the program
// knows (a graph, comment or table record), and as 13136 otherwise.
void RegisterRecordReader(uint8_t letter, RecordReader reader);
RecordReader RecordReaderOf(uint8_t letter);
// Registers the readers of this layer (others registered stay).
void InstallRecordReaders();
// Every letter without a reader (tests).
void ResetRecordReaders();

// Reads the rest of getstream into the active notebook at its selection. Sets the typing
// switches for file text, and whatever happens resets the version flags and the precedence
// table; an error is raised again after that (what was read stays). On success applies the
// preferences read, invalidates every size and empties the selection.
void ReadInObj();
// The reading loop over getstream; also used by the paste paths.
void InterpText();
// Reads the selector after an introducer and runs its reader for place.
void Interp1Escape(Sel* place);

// ---- field parsers ----
// Reads count fields into buf (each with its terminator; 0xFF for the end of input), zero
// terminated; a field that does not fit raises 13136, or with Alt held cuts the text short.
void LayoutFields(char* buf, int32_t count, int32_t size);
// One string field, bare (ended by a blank) or in double quotes; returns the character after it.
int LayoutString(char* buf, int32_t size);
// One numeric field in [min, max]; '?' gives min. Out of range raises 13136 (clamped with Alt
// held); a field that is not a number, or beyond the field's width, raises 13136.
int16_t GetShort(int16_t min, int16_t max);
int32_t GetLong(int32_t min, int32_t max);
// Looks ahead without consuming: copies the characters up to the count-th colon (blanks, line
// ends and introducers left out) into dst (at least 257 bytes) and returns dst; returns null
// when the colons are not met within 256 characters or before the end (an older record form).
char* ReadNewData(char* dst, int32_t count);
// Four fields -3000..10000 in the order top, left, bottom, right.
void GetRect(oZone* z);
// Reads a statement path below top (see SaveSpot); theoryWanted: the item must be a theory.
Obj** rs(Obj** top, uint8_t theoryWanted);
// The place's own statement path: bottomoffset from the place, rs over its theory.
Obj** ReadPlacePath();

// ---- line counting ----
// An input stream over another that counts the line being read (1 for the first) and takes
// back any number of characters. The inner stream is closed and deleted with this one.
class oLineCountingIStream : public oIStream {
 public:
  explicit oLineCountingIStream(oIStream* inner);
  ~oLineCountingIStream() override;
  int getChar() override;
  void unGetChar(int c) override;
  void getBinary(void* buffer, int32_t n, int32_t& got) override;
  void close() override;
  int32_t tell() override;
  void seek(int32_t offset) override;
  int32_t line() const { return line_; }
  oIStream* inner() const { return inner_; }

 private:
  oIStream* inner_;
  int32_t line_ = 1;
  std::vector<int> back_;
  std::vector<std::pair<int32_t, int32_t>> marks_;  // (position, line) at each tell
};
// The line getstream is at, when it counts lines; else 0.
int32_t ReadingLine();
