// What the typesetter needs from higher layers (notebooks and their views, the editor's fences,
// palettes, comments, graphs, declarations, manipulations, the host's fonts). Each layer fills
// its hooks at start-up; tests install recording doubles. An unset hook does nothing (queries
// answer "none").
#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry.h"

struct Obj;
class Notebook;
class oGraphPort;
class oMeasurePort;
struct DrawContext;
struct Prefs;

// createFont and the erase areas are filled by mConnectTypesetter (platform/graphics.cpp,
// from mInitGraphics); the notebook and view queries (activeNotebook, activeView, viewCount,
// invalidateView, notebookMainTheory, notebookPrefs) by InstallNotebookHooks
// (notebook/notebook.cpp) and DeSizeComment by InstallComments (notebook/comments.cpp), both
// during NotebookStart, drawFence by InstallCommentTemplates (notebook/comment_templates.cpp).
// SetVarSizes stays empty (the typesetter sizes declarations itself);
// doingPrinting and printingThroughPostScript wait for later parts (on the not-built list).
struct oTypesetHooks {
  // A font index for a family name, a size in points and style bits (the host's font maker).
  // Unset: the family gets a number of the typesetter's own (Symbol: oSymbolID when known).
  std::function<int32_t(const char* family, int32_t size, uint8_t style)> createFont;
  // The editor's fence drawing for tall parentheses: code 1 round, 7 square, 2 curly, in the
  // zone given, at the font size (device units) given, on port with the metrics of dc, the
  // context drawing the statement. Unset: the fence is only logged.
  std::function<void(DrawContext& dc, oGraphPort* port, const oZone* zone, int32_t fenceCode,
                     int32_t size, bool rightSide)>
      drawFence;
  // The active notebook, its views and its main theory.
  std::function<Notebook*()> activeNotebook;
  // The active view's port (null: none). Its portZone is the view's visible area.
  std::function<oGraphPort*()> activeView;
  std::function<int32_t(Notebook* nb)> viewCount;
  // Invalidates an area of view i (null: the whole view).
  std::function<void(Notebook* nb, int32_t view, const oZone* area)> invalidateView;
  std::function<Obj**(Notebook* nb)> notebookMainTheory;
  std::function<Prefs*(Notebook* nb)> notebookPrefs;
  // Re-sizes a comment statement.
  std::function<void(Obj** comment)> DeSizeComment;
  // Fills a declaration's cache of its name's sizes, measured on port with the fonts of dc, the
  // context that sizes the declaration or a reference to it.
  std::function<void(DrawContext& dc, Obj** declaration, oMeasurePort* port)> SetVarSizes;
  // Whether printing is in progress, and whether it goes through PostScript.
  std::function<bool()> doingPrinting;
  std::function<bool()> printingThroughPostScript;
  // Erase areas (the host's regions, in port coordinates): made from a zone, a zone cut out
  // (exclusive or), disposed. Unset: nothing is erased.
  std::function<void*(const oZone* zone)> newEraseArea;
  std::function<void(void* area, const oZone* zone)> xorEraseArea;
  std::function<void(void* area)> disposeEraseArea;
};
oTypesetHooks& TypesetHooks();
void ResetTypesetHooks();
