// Printing notebooks: the page metrics kept for the whole program, the Print and Page Setup
// commands, the standard style (paginated statement by statement) and the wide style (bands of
// whole rows, each on as many pages across as it needs), the page drawer with its header line,
// and the page-width marks of a notebook window.
#pragma once

#include <cstdint>
#include <string>

#include "core/geometry.h"

struct DrawContext;
class oGraphPort;
class FileView;
class Notebook;
struct Obj;

inline constexpr int16_t kErrPageBreakInRow = 13343;
inline constexpr int16_t kPrintWideDialog = 847;

struct oPrintMetrics {
  int32_t PageSixteenPoints = 16;
  oZone paperBounds{};
  oPoint PSShiftForMargins{0, 0};  // added to every position the page drawer draws at
  uint8_t oldPrintStyle = 0;  // the wide style is in force
  int32_t hpageno = 0, horoffset = 0;
  int32_t headerfontix = 0;
  uint8_t InhibitNBDrawing = 0;  // set while printing: the windows do not draw the notebook
  // The page breaks of the windows are drawn.
  uint8_t drawPageBreaks = 0;
  uint8_t printing = 0;  // a print is under way
};
oPrintMetrics& PrintMetrics();

// Sets the page metrics; answers whether the printer takes PostScript.
uint8_t PrecalcPrinting(DrawContext& display);
// The same for the page width every window wraps at (start-up, Page Setup, after a print).
uint8_t PrecalcPrinting();
void DoPageSetup();
// The Print command on the active notebook view.
void PrintNotebook();
// The page procedure: page counts from 1.
void DrawOnePage(DrawContext& dc, oGraphPort* port, int32_t page);
// The page procedure with everything the page draws moved by shift (device units): for a
// page whose port origin is not the page rectangle's corner. Printing itself needs no shift.
// The page is drawn on the print job's context: outside a print nothing is drawn (an assertion
// is logged).
void DrawOnePageHack(oGraphPort* port, int32_t page, oPoint shift);
// Fills dialog 847: item 3's text is a format that gets maxpagesacross.
void InitPrintWide();
// The letters of a page across (0 for the first page of a row).
std::string acrossstr(int32_t across);
// The header of a page: the pattern with its escapes expanded (at most 255 characters).
// pageIndex counts from 0; across is the page across in the wide style, -1 in the standard one.
std::string ExpandHeader(const char* pattern, int32_t pageIndex, int32_t across,
                         const std::string& fileName);
// Shows or hides the page-width marks of a notebook window (ghost ticks: drawn twice they go).
void HilitePageMarkers(DrawContext& display, FileView* view, uint8_t on);
// The document-font list of the active notebook for PostScript: the main and italic fonts, the
// symbol font when the program's own is in use, and the fonts of every sized comment.
void CollectNotebookFonts(DrawContext& display);
// Adds the fonts of the comments of a theory, to any depth.
void tossintheory(Obj** theory);
// The wide style's bands of the main theory, laid out at the printer's scale.
void PaginateWide(DrawContext& dc, Obj** main);

// Registers "PrintNotebook" and "DoPageSetup", fills the printing hooks of the lower layers and
// the wide-style dialog's initialiser.
void InstallOutput();
