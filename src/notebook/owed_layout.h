// Layout owed by keys typed while more keys are queued. Each key widens every box around the
// place typed at, so sizing after every key costs the depth of that place on every key. A key
// with more keys queued behind it only marks what it changed and leaves the sizing, the
// highlight and the scrolling to the last key of the run; anything that reads the layout first
// (a draw, a click, the pointer's shape, any other command) calls EnsureSized, so nothing is
// drawn or hit-tested from out-of-date boxes. A run of keys then sizes once.
#pragma once

#include <cstdint>

struct Obj;
class Notebook;
class oPane;

// Marks obj, just changed by a key typed into nb, for sizing when the layout is next read.
// Changes outside nb's main theory are sized at once.
void OweLayout(Notebook& nb, Obj** obj);
// The key typed into nb in view leaves the selection's highlight off; birddog: the view is to
// scroll to the selection as well.
void OweSelectionShown(Notebook& nb, oPane* view, bool birddog);
// Sizes what the keys left out of date, repaints where it was and where it is now, then shows
// the highlight and scrolls as the keys would have. Nothing to do (the common case) costs a
// test.
void EnsureSized(Notebook& nb);
