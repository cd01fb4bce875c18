// Sizing a long notebook as it is seen. Opening a notebook at its top sizes only the statements
// its window shows (and a screenful more); the others are marked kFlagDeferred (and hidden, so
// drawing, erasing and hit-testing pass over them) and hold no boxes. They are sized when a
// paint reaches them, a slice at a time in idle turns, and all at once before anything reads
// the whole layout: a command, a click, a key, a save. Until then the main theory's bottom, and
// so the scroll extent, is an estimate (typeset/theory_layout.h).
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
class Notebook;
class oPane;

// Statements a notebook must hold for its sizing to be deferred: shorter ones are sized whole
// at once, as quickly as the part of a long one.
inline constexpr int32_t kDeferLayoutAbove = 1000;
// Statements sized in one step: an idle turn, or a step of a paint toward what it shows.
inline constexpr int32_t kDeferredSlice = 1000;
// Statements sized at the opening before the first look at what the window shows: a window
// seldom shows more than a few dozen.
inline constexpr int32_t kShownFirst = 200;

// Before nb is first sized for view: when nb is long and view shows its top, marks the
// statements after the first kShownFirst as deferred and drops any boxes they hold.
void DeferLayout(Notebook& nb, oPane* view);
// After the first sizing: sizes further slices until the sized rows reach what view shows and a
// screenful more, then sets the views' scroll extent.
void SizeDeferredForView(Notebook& nb, oPane* view);
// Before a paint of zone (panorama coordinates): sizes slices until the sized rows reach its
// bottom. The scroll extent is set at the next idle turn.
void SizeDeferredForPaint(Notebook& nb, const oZone& zone);
// One idle turn's work: the next slice sized and the extent set (also when a paint sized the
// last slice); false when nothing waits.
bool SizeDeferredSlice(Notebook& nb);
// Everything of nb sized, the extent exact; nothing when nothing waits.
void FinishDeferredLayout(Notebook& nb);
// The same for every open notebook: before a command, which may read any of them.
void FinishDeferredLayouts();
// Whether node lies in a statement whose sizing waits (it has no place yet).
bool InDeferredStatement(Obj** node);
// The first statement of nb's main theory whose sizing waits; 0 when none does.
int32_t DeferredFrom(const Notebook& nb);
// nb is being deleted: what was kept for it goes.
void ForgetDeferredLayout(const Notebook& nb);
// Sizes nb's views; with extent, sets each scrolling view's extent to the sized notebook, the
// view staying where it is scrolled to (notebook.cpp, beside the other sizing of views).
void ResizeKeepingPlace(Notebook& nb, bool extent);
