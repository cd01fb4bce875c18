// The preview of an exported EPS file: Linux files have no resource fork, so the preview is
// the interchange form inside the file itself, a one-bit image in comment lines after the
// header comments.
#pragma once

#include "core/filename.h"

class oPixMap;

// Puts the pixmap (a pixel is set where it is not white) into the EPS file as
// "%%BeginPreview: w h 1 lines", the rows as hexadecimal comment lines, "%%EndPreview", right
// after "%%EndComments" (after the first line when there is none). The file is rewritten by safe
// save; a failure raises the error with the file's name and leaves the file as it was.
void mAttachMacPreview(const oFilename& file, oPixMap* pixmap);
