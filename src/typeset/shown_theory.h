// What the typesetter is handed of a notebook whose statements it sizes again after a change:
// the notebook's main theory, the view it is sized for with that view's own drawing context, the
// notebook's preferences, and a list of the areas of the notebook's views to repaint. The
// typesetter only gathers those areas; the notebook, which knows its views, repaints them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"

struct Obj;
struct DrawContext;
class oGraphPort;
struct Prefs;

struct ShownTheory {
  // The notebook's main theory; null: no notebook, so only cached boxes and pictures are dropped.
  Obj** mainTheory = nullptr;
  // The view's context, on which sizing runs and zones are found (null: the notebook has no
  // view, so nothing is sized or repainted).
  DrawContext* dc = nullptr;
  // The port of the view sized for (null: none); its portZone is the view's visible area.
  oGraphPort* view = nullptr;
  Prefs* prefs = nullptr;

  struct Repaint {
    bool whole;  // every view whole; else area, in the notebook's coordinates
    oZone area;
  };
  // In the order found.
  std::vector<Repaint> repaints;
  void repaintAll() { repaints.push_back(Repaint{true, oZone{}}); }
  void repaint(const oZone& area) { repaints.push_back(Repaint{false, area}); }
};

// The invalidations of typeset/invalidate.h on what the notebook handed over.
void DeDrawShown(ShownTheory& shown, Obj** node);
void DeSizeShown(ShownTheory& shown, Obj** node);
void DeDrawShownTheory(ShownTheory& shown, Obj** theory, int32_t index, uint8_t acrossRow);
void DeSizeShownStatementAt(ShownTheory& shown, Obj** statement, const oZone& drawnAt);
void DeSizeNDrawShown(ShownTheory& shown, Obj** node);
// With no notebook handed over: node's cached boxes and pictures dropped, up to its root.
void DeSizeUnshown(Obj** node);
void DeDrawUnshown(Obj** node);
// Every statement of the main theory sized and drawn again, its cached pictures dropped.
void DeSizeTheory(ShownTheory& shown);
