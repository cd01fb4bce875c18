// Editing a picture in another program: a double click writes the picture as a PNG into the
// cache's edits folder and opens it with the desktop's application for PNG; in idle time a
// changed file that decodes gives the picture its pixels, and its comment is laid out again.
#pragma once

#include <cstdint>
#include <string>

class eExpr;
class oGraphPort;
struct mUFO;
struct oPoint;

// At most this many edits are followed; a further one makes the oldest give way.
inline constexpr int32_t kMaxOutstandingEdits = 10;

// The click on a picture: a double click sends it out (again, for one being edited) and is
// taken; any other click is not.
bool oClickUFO(mUFO* ufo, oGraphPort* pane, int32_t x, int32_t y, oPoint* anchor, oPoint* current,
               void (*modified)(void* reference, eExpr* node), void* reference);
// Looks at every outstanding edit's file once.
void CheckOutstandingEdits();
// A picture record going away stops being followed.
void ForgetPictureEdit(mUFO* ufo);
// The files of the outstanding edits, oldest first.
int32_t OutstandingEditCount();
std::string OutstandingEditFile(int32_t i);
