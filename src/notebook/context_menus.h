// Context menus in a notebook: a right-click walks the statement tree like a click, through
// the per-kind table RClickMsg; the object under the point lets a child or one of its
// statement's pop-ups take the press, or pops up a context menu there. A chosen item runs as a
// command code, a manipulation, or a style or colour of the comment being edited. The
// selection stays as it was and no drag is tracked.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "notebook/selection.h"

struct DrawContext;
struct Obj;
class Notebook;

inline constexpr int32_t kContextMenu = 246;
inline constexpr int32_t kCommentContextMenu = 254;

bool RClickSel(DrawContext& dc, Obj** root, oPoint* anchor, oPoint* point, Sel* entry);
bool RClickIsIn(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry);
// Runs the action of a context-menu choice (sub-menu id << 8 | item); unlisted items do
// nothing.
void ForwardCtxMessage(int32_t choice);
// The notebook's right-click operation.
void NotebookRClick(DrawContext& dc, Notebook* nb, oPoint point);
// Registers the context handlers and fills the view's right-click hook. Idempotent.
void InstallContextMenus();
