// Notebook pagination: the main theory, laid out at the printer's scale, cut into pages. Each
// page starts at a vertical offset of the laid-out notebook and shows a page height of it, or
// less when it ends inside a statement or at a page break (its clip). Statements that do not
// fit move whole to the next page or split between their lines; graphs taller than a page are
// sliced; a case whose heading does not fit gets an empty spacer comment before it, which the
// printing removes again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry.h"
#include "expr/obj.h"

struct DrawContext;

// One page: offsets in printer units from the main theory's top.
struct PageRow {
  int32_t firstRow = 0;       // the first prop row of the page's band
  int32_t page = 0;           // the page's number from 0 (the wide style: its band's first page)
  int32_t offset = 0;         // where the page starts in the laid-out notebook
  Obj** spacerTheory = nullptr;  // the theory a spacer was inserted into for this page
  int32_t spacerIndex = 0;    // its index there
  int32_t clip = 0;           // the height the page shows when it ends early; 0: up to the next
};

// What pagination knows of a graph.
struct oGraphPageFacts {
  uint8_t flags = 0;   // bit 0 details shown, bit 4 animation on
  oZone frame{};       // the frame, in the main theory's coordinates
  int32_t animationHeight = 0;  // the height of the animation sentence
};

// The layout facts pagination reads; the defaults read the laid-out tree. Tests replace them.
struct oPageFacts {
  // The object's zone in the main theory's coordinates.
  std::function<oZone(DrawContext& dc, Obj** o)> zone;
  // The tops of a sentence-laid-out statement's lines, in order (empty: one line).
  std::function<std::vector<int32_t>(Obj** s)> lineTops;
  // A comment's lines: the bottom of each text line, or (table true) when its body is one
  // matrix, laid out as a table, the matrix's row boundaries from the top one to the bottom one.
  std::function<std::vector<int32_t>(Obj** c, bool* table)> commentLines;
  // Inserts an empty spacer comment into theory at index and lays it out; answers its height.
  std::function<int32_t(DrawContext& dc, Obj** theory, int32_t index)> insertSpacer;
  // A graph's flags, frame and animation sentence; false when they cannot be had (the graph is
  // then paginated as one block).
  std::function<bool(DrawContext& dc, Obj** graph, oGraphPageFacts* facts)> graphFacts;
};
oPageFacts& PageFacts();
// The defaults back.
void ResetPageFacts();

struct oPagination {
  int32_t PageHeight = 0;  // the page's height less the header band
  int32_t PageWidth = 0;
  int32_t maxpagesacross = 1;
  int32_t totalpages = 0;
  int32_t totalPageRows = 0;
  // The page rows, then the closing row {first row, row count, final offset + PageHeight}.
  std::vector<PageRow> pageRows;
  // ---- the state of one pagination ----
  int32_t vpageno = 0, thispage = 0, vertoffset = 0, currentpageheight = 0, cliphere = 0,
          extrapageheight = 0, temppageheight = 0;
  Obj** insTheory = nullptr;
  int32_t insIndex = 0;
};
oPagination& Pagination();

// Paginates the main theory (laid out already at the printer's scale) with the page height in
// Pagination(); the page rows and totals are left there. Spacers it inserts stay in the tree
// until RemoveSpacers.
void PaginateMainTheory(DrawContext& dc, Obj** main);
// Removes the spacer comments of the page rows, last first (without breathing, so that no
// cancel leaves one behind).
void RemoveSpacers();

uint8_t ChopPages(DrawContext& dc, Obj** o, Obj** parent);
uint8_t ChopUpLines(DrawContext& dc, Obj** s);
uint8_t FitsOnCurrentPage(DrawContext& dc, Obj** o);
