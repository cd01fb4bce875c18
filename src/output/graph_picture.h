// Pictures of graphs: the graph drawn into a picture record at 72 dpi (or 576 with the notebook's
// high-resolution graph pictures), and, unless the notebook turned it off, the graph's own
// PostScript document riding in the picture's "PostScript" text chunk for PostScript devices.
#pragma once

#include <cstdint>

struct DrawContext;
struct Obj;
struct mUFO;

// Device units per 16 points of a graph picture's pixels and of its PostScript.
inline constexpr int32_t kGraphPictPostScriptSixteen = 267;

// The picture of the graph, or of the nearest graph when graph is null (null when there is
// none). The picture is drawn as when printing; drawing errors leave what was drawn. scale 0
// takes the resolution from the notebook's preferences; 1, 2 or 4 draws the pixels at that many
// times the screen's 72 dots per inch, whatever the preferences say.
mUFO* mGraphPict(DrawContext& dc, Obj** graph, int32_t scale = 0);
