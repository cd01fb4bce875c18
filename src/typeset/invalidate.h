// Invalidation of sizes and drawings: after one node changed, clear the cached boxes up its
// chain of ancestors, re-size the main theory (only that chain runs its handlers) and repaint
// only the strips of the views whose contents moved; coarser operations drop everything of a
// notebook, with or without its cached pictures.
#pragma once

#include <cstdint>

struct Obj;
class Notebook;
struct oZone;

struct DrawContext;

// Sizing and the zones to repaint are worked out on dc (its ports and preferences are set to the
// active notebook's view first).
void DeSizeObj(DrawContext& dc, Obj** node);
void DeDrawObj(DrawContext& dc, Obj** node);
void DeDrawTheory(DrawContext& dc, Obj** theory, int32_t index, uint8_t acrossRow);
void DeSizeNDraw(DrawContext& dc, Obj** node);
void LiteDeSize(Obj** node);
// LiteDeSize up to the child of the root of node's tree (a statement of the main theory), which
// is returned in top: the root keeps its valid size, so the layout of the other statements
// stays trusted and DeSizeStatementAt can later size this one where it stands. topWhere: where
// top was drawn when it had a valid size until now, else an empty zone. A run of calls down one
// path costs each call only its own steps.
void LiteDeSizeBelowRoot(Obj** node, Obj*** top, oZone* topWhere);
// Repaints drawnAt (where statement was last drawn; an empty zone: the whole views) in every
// view of the active notebook, then sizes statement and repaints what moved, as DeSizeObj does.
void DeSizeStatementAt(DrawContext& dc, Obj** statement, const oZone& drawnAt);
void DeSizeDown(Obj** node);
void DeSizeNotebook(Notebook* nb);
void DeSizeNotebookKeepCaches(Notebook* nb);
void DePixNotebook(Notebook* nb);
void DeDrawNotebook(Notebook* nb);
void changeit(Obj** node, void* data = nullptr);
// nothing (the empty step after children) is the row layer's (expr/rows.h).
void dsd(Obj** node, void* data = nullptr);
void dpn(Obj** theory);
