// A notebook handing the typesetter what it needs to size its statements again after a change
// (its main theory, a view and that view's drawing context, its preferences), and repainting
// in its views the areas the typesetter found changed.
#pragma once

#include "typeset/shown_theory.h"

class Notebook;
class oPane;
struct Obj;

// nb as seen in view (null, or a view not nb's: sizing runs on the context of nb's first view,
// for view's port). With no view at all, nothing is sized and nothing repainted.
ShownTheory ShownTheoryOf(Notebook& nb, oPane* view);
// Repaints in every view of nb the areas gathered in shown, in their order.
void RepaintShown(Notebook& nb, const ShownTheory& shown);
// DeSizeObj and DeDrawObj of typeset/shown_theory.h on nb seen in view, repainted.
void DeSizeObj(Notebook& nb, oPane* view, Obj** node);
void DeDrawObj(Notebook& nb, oPane* view, Obj** node);
void DeSizeNDraw(Notebook& nb, oPane* view, Obj** node);
// The same on the notebook an event works on, seen in the event's view (what the engine's
// changes are sized and repainted on), for callers that hand no notebook; outside every event
// only the cached boxes and pictures are dropped.
void DeSizeObj(Obj** node);
void DeDrawObj(Obj** node);
void DeSizeNDraw(Obj** node);
// Every view of nb repainted whole.
void RepaintViews(Notebook& nb);
