// The head of a notebook file and the writer of a whole notebook: the version record with the
// oldest program able to read the file, the window record, the preferences record.
#pragma once

#include <cstdint>

#include "core/zone.h"
#include "notebook/selection.h"

class Notebook;
class oScrollPane;
struct Prefs;
struct Obj;

inline constexpr int16_t kErrFileTooOld = 13339;
inline constexpr int16_t kErrFileTooNew = 13338;
inline constexpr int16_t kErrNoMappingLetter = 13340;
inline constexpr int32_t kHeaderStringSize = 32;  // 31 characters and a zero

// Writes the whole notebook to putstream (opened by the caller); view may be null.
void WriteOutFile(oScrollPane* view, Notebook* notebook);
void WriteOutPrefs(const Prefs* prefs);
void rdPrefs(Sel* place);
void goan(Obj** node);
int16_t GetOldAppNumber(Notebook* notebook);
// The program's version number from message 630 (d1 d3 d5), and its version text.
int32_t OwnVersionNumber();
void OwnVersionText(char* out, int32_t size);

// The head, read from getstream by the opener. ReadVersion reads the two numbers of record v
// (after its letter), shows 13339 or 13338 when they say so, and sets the version flags and
// the precedence table.
void ReadVersion();
// ReadVersion, then the older files' header fields up to the next '~' (pushed back): header1
// from '$', header2 from '#', each of at most 31 characters (kHeaderStringSize buffers).
void ReadVersionAndName(char* header1, char* header2);
// The eight fields of record w (after its letter): the window zone in screen coordinates, the
// scroll position and the panorama size.
void ReadWinInfo(oZone* window, oPoint* scroll, oPoint* panorama);
// Record v and record w met inside the text.
void rdVersion(Sel* place);
void rdWinInfo(Sel* place);
