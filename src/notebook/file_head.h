// The head of a notebook file and the writer of a whole notebook: the version record with the
// oldest program able to read the file, the window record, the preferences record.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "notebook/selection.h"

class Notebook;
class oScrollPane;
struct Prefs;
struct Obj;
class NotebookReader;
class NotebookWriter;

inline constexpr int16_t kErrFileTooOld = 13339;
inline constexpr int16_t kErrFileTooNew = 13338;
inline constexpr int16_t kErrNoMappingLetter = 13340;
inline constexpr int32_t kHeaderStringSize = 32;  // 31 characters and a zero

// Writes the whole notebook (the writer's stream is opened by the caller); view may be null.
// Sets the writer's switches for a file.
void WriteOutFile(NotebookWriter& out, oScrollPane* view, Notebook* notebook);
void WriteOutPrefs(NotebookWriter& out, const Prefs* prefs);
void rdPrefs(NotebookReader& in, Sel* place);
// The oldest program version able to read node's tree: oldest, raised to 300 by a node that
// only the newer versions read.
int16_t goan(Obj** node, int16_t oldest = 200);
int16_t GetOldAppNumber(const Notebook* notebook);
// The program's version number from message 630 (d1 d3 d5), and its version text.
int32_t OwnVersionNumber();
void OwnVersionText(char* out, int32_t size);

// The head, read by the opener. ReadVersion reads the two numbers of record v (after its
// letter), shows 13339 or 13338 when they say so, and sets the reader's version and the
// precedence table.
void ReadVersion(NotebookReader& in);
// ReadVersion, then the older files' header fields up to the next '~' (pushed back): header1
// from '$', header2 from '#', each of at most 31 characters (kHeaderStringSize buffers).
void ReadVersionAndName(NotebookReader& in, char* header1, char* header2);
// The eight fields of record w (after its letter): the window zone in screen coordinates, the
// scroll position and the panorama size.
void ReadWinInfo(NotebookReader& in, oZone* window, oPoint* scroll, oPoint* panorama);
// Record v and record w met inside the text.
void rdVersion(NotebookReader& in, Sel* place);
void rdWinInfo(NotebookReader& in, Sel* place);
