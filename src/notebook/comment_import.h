// Mathematics arriving in comments: the editor tree of an expression (pasted, copied as the
// expression encoding, built by the limit templates) and cells of other programs pasted as text.
#pragma once

#include <cstdint>

// Fills the conversion hooks of the editor and the clipboard.
void InstallCommentImport();
// Inserts the editor tree of clipboard text that is a box-form cell at the editor selection;
// false (nothing done) when the text is not a cell. Damaged cells raise 13136, changing nothing.
bool PasteCellIntoComment(const char* text, int32_t length);
// Inserts the equation an equation editor stored in a picture offered on the clipboard as
// image/x-pict; false (nothing done) when there is no such offer or it holds no equation. A
// damaged equation shows 13164 and inserts nothing.
bool PastePictureEquation();
