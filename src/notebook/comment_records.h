// Comments in notebook text: the "~Q" record (a comment's text as a printable expression
// encoding), the older form of raw text with a styled-text table, the font-id map those files
// carry ("~m"), and the picture and movie statements of old files ("~P" and the backquote).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notebook/selection.h"

struct Obj;
class NotebookReader;
class NotebookWriter;
class eDxString;

// One run of a styled-text table, fields in native order.
struct StyleRun {
  int32_t start;
  int16_t lineHeight, ascent, fontId;
  uint8_t face;  // bit 0 bold, bit 1 italic, bit 2 underline
  int16_t size;
  uint16_t red, green, blue;
};

// Longest family name a font map entry keeps.
inline constexpr int32_t kMaxMapName = 50;

// The comment record writer (statement text writer of 'Q'): "~Q", the payload, the statement
// information record.
void txComm(NotebookWriter& out, Obj** comment);
void txCommData(NotebookWriter& out, Obj** comment);
// Record readers.
void rdComm(NotebookReader& in, Sel* place);
void ReadCompatFontMap(NotebookReader& in, Sel* place);
void rdPict(NotebookReader& in, Sel* place);
void rdQuickTime(NotebookReader& in, Sel* place);
void ResetCompatFontMap();
// The family of a font id of the map, or null.
const char* CompatFontName(int16_t id);

// Parses a big-endian styled-text table (a run count, then 20 bytes a run) checking it against
// the table's length and the text's: 13136 when the runs do not fit, or their starts leave the
// text or go back.
std::vector<StyleRun> ParseStyleTable(const uint8_t* table, int32_t length, int32_t textLength);
// Styled text as ruled paragraphs of the given width; line feeds start new rows of a galley.
eDxString* FormDx(const char* text, int32_t n, const std::vector<StyleRun>& runs, int32_t width);
Obj** NewPictCommentV1(const uint8_t* data, int32_t n);
void AttachQuickTimeV1(Obj** comment, const uint8_t* data, int32_t n);

// Installs the writer and the readers of comment records.
void InstallCommentRecords();
