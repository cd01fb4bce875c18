// Cursor shapes over a notebook view: the deepest visible object under the mouse answers a
// shape and the zone in which that answer holds (its own zone minus its children's, or its
// icon square), so the cursor is asked again only when the mouse leaves that zone. With Ctrl
// over the highlighted selection the shape is the drag-manipulation cursor.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct DrawContext;
struct Obj;
class Notebook;

inline constexpr int32_t kDragManipulateShape = 5;

// The walk: true when obj (or a child) holds point; shape, help and zone are then set.
bool CursorIn(DrawContext& dc, Obj** obj, oPoint* point, int32_t* shape, int32_t* help, oZone* zone);
// The notebook's cursor operation; width and height are the extent of the document area.
void NotebookCursor(DrawContext& dc, Notebook* nb, oPoint point, int32_t* shape, int32_t* help, oZone* zone,
                    int32_t width, int32_t height);
// Registers the cursor handlers and fills the view's cursor hook. Idempotent.
void InstallCursors();
