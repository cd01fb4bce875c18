// What the layout of statements needs from higher layers: popup menus, the statement pixmap
// cache, step descriptions, tables, comments and graph frames. Each layer fills its hooks at
// start-up; tests install doubles. An unset hook leaves the work undone in a safe way: a popup
// gets an empty zone and is not drawn, the cache answers "draw", a table or comment is empty.
#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry.h"

struct Obj;
struct DrawContext;
struct popm;
class oMeasurePort;
class oGraphPort;

// sizePopup, drawPopup and dropTableDrawing are filled by InstallNotebookHooks
// (notebook/notebook.cpp), sizeComment, drawComment and commentKind by InstallComments
// (notebook/comments.cpp), both during NotebookStart. cacheUndrawn, endCacheDrawn, sizeTable, drawTable and
// graphFrameWidth wait for cached drawing, numeric tables and graphs.
struct oStatementHooks {
  // Sets the popup's zone from its current item (keeping its left), in font on port.
  std::function<void(popm* popup, oMeasurePort* port, int32_t font)> sizePopup;
  // Draws the popup at its zone offset by (h, v).
  std::function<void(popm* popup, oGraphPort* port, int32_t font, int32_t h, int32_t v)>
      drawPopup;
  // The statement pixmap cache: true when the statement must be drawn (false: a cached picture
  // was copied); EndCacheDrawn follows every CacheUndrawn.
  std::function<bool(DrawContext& dc, Obj** statement, const oZone* zone, int32_t layout)> cacheUndrawn;
  std::function<void(DrawContext& dc)> endCacheDrawn;
  // Tables.
  std::function<void(DrawContext& dc, Obj** table, int32_t* width, int32_t* height, int32_t* math)>
      sizeTable;
  std::function<void(DrawContext& dc, Obj** table)> drawTable;
  // Drops a table's cached drawing (tables keep theirs with the table).
  std::function<void(Obj** table)> dropTableDrawing;
  // Comments: sizing (leaves tWidth, tHeight, tMath), drawing, and the kind character.
  std::function<void(DrawContext& dc, Obj** comment)> sizeComment;
  std::function<void(DrawContext& dc, Obj** comment)> drawComment;
  std::function<uint8_t(Obj** comment)> commentKind;
  // Width in points of a graph's frame.
  std::function<int32_t(Obj** graph)> graphFrameWidth;
};
oStatementHooks& StatementHooks();
void ResetStatementHooks();

// Fills ExprHooks().DePxCache: a statement that goes away or changes drops its cached drawing.
// Of the statements only tables keep one yet (through dropTableDrawing); the others draw
// uncached, so there is nothing to drop.
void InstallStatementDrawingCache();

