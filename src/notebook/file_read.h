// Reading notebook text: the reading loop that types a notebook file (or record text from the
// clipboard) through the notebook's character handler, or builds a statement from its whole
// text at once where that makes the same tree (statement_text.h), the dispatch of escape
// records by their letter, the field parsers every record reader shares, statement paths, and
// the input stream that counts lines so that a read error can name the line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/input_streams.h"
#include "core/geometry.h"
#include "notebook/selection.h"

struct Obj;

inline constexpr int16_t kErrBadFileData = 13136;

inline constexpr int32_t kMaxReadPlaces = 256;
// The extras of the alert that says statements are kept as the text read: one or several,
// with the line of the first, or without a line (text that was not read from a file).
inline constexpr int16_t kMsgKeptOneAt = 670;   // the line
inline constexpr int16_t kMsgKeptSomeAt = 671;  // the count and the line of the first
inline constexpr int16_t kMsgKeptOne = 672;
inline constexpr int16_t kMsgKeptSome = 673;    // the count

struct TypedText;

// One reading of notebook text: the stream read, the places the text goes to, the version the
// text was written by and what the field parsers last met. The opener, the paster and every
// other reader of notebook text makes one for the reading and hands it down to the record
// readers; two readings (a palette's text read while a file is read) never share one. The
// reader owns its stream and closes it when it ends.
class NotebookReader {
 public:
  // Reads stream (null: an empty text). Until a version record says otherwise the text counts
  // as written by this program's own version.
  explicit NotebookReader(oIStream* stream);
  ~NotebookReader();
  NotebookReader(const NotebookReader&) = delete;
  NotebookReader& operator=(const NotebookReader&) = delete;

  oIStream* stream() const { return stream_; }
  // Closes the stream now; the reader reads nothing more.
  void Close();
  // The next character, -1 at the end of the text.
  int NextChar() { return stream_ != nullptr ? stream_->getChar() : -1; }
  void UnGetChar(int c) {
    if (stream_ != nullptr) stream_->unGetChar(c);
  }
  // The line of the last character read, when the stream counts lines (oLineCountingIStream);
  // else 0.
  int32_t Line() const;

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
  // One numeric field brought into [min, max] whatever its value (up to 60 characters); '?'
  // gives min. For figures that describe rather than define (a window's place, a scroll
  // extent): out of range they are taken at the nearest end, never refused.
  int32_t GetClamped(int32_t min, int32_t max);
  // Looks ahead without consuming: copies the characters up to the count-th colon (blanks, line
  // ends and introducers left out) into dst (at least 257 bytes) and returns dst; returns null
  // when the colons are not met within 256 characters or before the end (an older record form).
  char* ReadNewData(char* dst, int32_t count);
  // Four fields -3000..10000 in the order top, left, bottom, right.
  void GetRect(oZone* z);
  // Reads a statement path below top (see SaveSpot), its numbers counted from bottomOffset;
  // theoryWanted: the item must be a theory.
  Obj** rs(Obj** top, uint8_t theoryWanted);
  // The place's own statement path: counted from the place's start, rs over its theory.
  Obj** ReadPlacePath();

  // Shows what the reading kept as text instead of building it (statements nested too deeply,
  // or whose text the key handlers refused): one alert per reason, its extra saying how many
  // and where the first is. The reading loop calls it when it ends; after a reading that ended
  // in an error its caller may, when it keeps what was read.
  void TellKept();

  // ---- the version the text was written by (ReadVersion) ----
  int32_t version;
  uint8_t version100 = 0;  // of the first version
  uint8_t version110 = 0;  // of version 1.10 or older
  uint8_t version150 = 0;  // of version 1.50 or older (old precedences)

  // ---- where the text goes ----
  // One place per selection entry the reading started with: the statement level and index the
  // text starts at in its theory, the theories the text opened there, and the cases open.
  struct Place {
    uint8_t startLevel = 0;
    int32_t startIndex = 0;
    Obj** theory = nullptr;
    uint8_t theoryLevel = 0;  // theories and graphs the text opened and has not closed
    int32_t caseDepth = 0;    // cases around the place's theory and those the text opened
  };
  Place places[kMaxReadPlaces];
  int32_t whichPlace = 0;  // the place whose copy of the record is being read
  Place& place() { return places[whichPlace]; }

  uint8_t stillReading = 0;  // cleared by record e
  // Set by the reading loop for the character it types, cleared by the first operator that
  // reads on: that operator may take the next character along (TypingReader).
  uint8_t readAhead = 0;
  int32_t bottomOffset = 0;  // working offsets of the statement-path reader
  int32_t rsOffset = 0;
  int lastFieldEnd = 0;  // the character that ended the last field (-1: end of the input)

 private:
  friend void InterpText(NotebookReader& in);
  friend void Interp1Escape(NotebookReader& in, Sel* place);
  oIStream* stream_;
  TypedText* typed_;  // the statements the text is typed into (file_read.cpp)
};

// The reading whose text the key handlers are typing, or null when they type for the keyboard
// or a command. The reading loop sets it around each character it types: a key handler is
// reached through the per-kind key table, whose entries take no reader.
NotebookReader* TypingReader();

// ---- escape records ----
// A record reader: gets the selection entry saved for its place (the notebook's selection is
// empty when it starts) and leaves the selection where the following text is to be typed.
using RecordReader = void (*)(NotebookReader& in, Sel* place);
// Installs the reader of a record letter (0x40..0x77); graphs, comments and tables register
// theirs at start-up. A letter nobody registered reads as 13134 when it is one the program
// knows (a graph, comment or table record), and as 13136 otherwise.
void RegisterRecordReader(uint8_t letter, RecordReader reader);
RecordReader RecordReaderOf(uint8_t letter);
// Registers the readers of this layer (others registered stay).
void InstallRecordReaders();
// Every letter without a reader (tests).
void ResetRecordReaders();

// Reads the rest of the text into the active notebook at its selection. Sets the typing
// switches for file text, and whatever happens resets the precedence table; an error is raised
// again after that (what was read stays). On success applies the preferences read, invalidates
// every size and empties the selection.
void ReadInObj(NotebookReader& in);
// What ReadInObj does after a reading that succeeded: applies the preferences read, marks every
// size and drawing out of date and empties the selection. A caller that keeps what a failed
// reading read calls it itself.
void SettleReadNotebook();
// The reading loop; also used by the paste paths.
void InterpText(NotebookReader& in);
// Reads the selector after an introducer and runs its reader for place.
void Interp1Escape(NotebookReader& in, Sel* place);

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
  // The line a text editor shows the last character read on: a line end belongs to the line
  // it ends, so reading that stops just after one names that line, not the next.
  int32_t lineOfLastRead() const { return lineEnded_ ? line_ - 1 : line_; }
  oIStream* inner() const { return inner_; }

 private:
  oIStream* inner_;
  int32_t line_ = 1;
  bool lineEnded_ = false;  // the last character read was a line end
  std::vector<int> back_;
  std::vector<std::pair<int32_t, int32_t>> marks_;  // (position, line) at each tell
};
