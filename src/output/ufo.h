// Embedded pictures: the picture record that sits in comments, in editor trees and on the
// clipboard. A picture is pixels (RGB, alpha laid over white) with their resolution, its bounds
// and descent in points, the expression encoding it carries and the PNG it came as. Foreign
// picture and movie bytes of older notebooks are kept and written back unchanged; such a
// picture draws from pixels that came with it, else as a grey frame of its bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/filename.h"
#include "core/geometry.h"
#include "core/picture_records.h"

class oGraphPort;

struct mUFO {
  // What the picture is drawn from: rows of 4 * pixWidth bytes, each pixel (0, red, green,
  // blue). A picture that came as a PNG of more than kUFOViewPixels pixels keeps a reduced view
  // here (its PNG stays whole); otherwise these are its own pixels.
  std::vector<uint8_t> pixels;
  int32_t pixWidth = 0, pixHeight = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;  // the picture's own pixels (its PNG's size)
  int32_t sixteenPoints = 16;  // device units of the picture's own pixels per 16 points
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // bounds in points
  int16_t descent = 0;  // points below the baseline
  std::string encoding;  // the printable expression encoding the picture carries
  std::string postScript;  // a graph picture's PostScript document, drawn on PostScript ports
  std::string png;       // the PNG the pixels came as, while they are unchanged
  std::string pict;      // foreign picture bytes, written back as they came
  std::string movie;     // foreign movie bytes, written back as they came
  // A PNG of a notebook over the pixel budget: kept in png as it came and written back so,
  // drawn as a box that says why it is not shown (the sentence boxMessage, of boxSize pixels
  // where it names a size the picture no longer has).
  bool overBudget = false;
  int16_t boxMessage = kMsgPictureKeptAsItCame;
  int32_t boxSize[2] = {0, 0};

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool hasPixels() const { return pixWidth > 0 && pixHeight > 0; }
  bool reducedView() const { return pixWidth != sourceWidth || pixHeight != sourceHeight; }
};

// The view a picture from a PNG keeps to draw from holds at most this many pixels (32 MB), and
// at most kUFOViewSide a side: a larger picture is decoded a row at a time and shrunk by whole
// factors as it comes, so taking it in costs its view, never its own size.
inline constexpr int64_t kUFOViewPixels = 8'000'000;
inline constexpr int32_t kUFOViewSide = 16384;
// The factors by which a picture of width x height pixels is shrunk for its view: 1 and 1 when
// it fits; else the least whole factor k that fits it, raised on a side longer than
// kUFOViewSide times the factor.
void mUFOViewFactors(int64_t width, int64_t height, int32_t* kx, int32_t* ky);

// The descent a foreign picture's bytes carry: the long comment of kind 100 tagged B7 78 70 72
// at any byte position, first match; 0 when there is none.
int16_t mPictDescent(const uint8_t* bytes, int32_t length);

// A record of foreign picture bytes: bounds from bytes 2 to 9, descent from its comment.
mUFO* mGetUFOFromBin(const uint8_t* bytes, int32_t length);
// The movie of the record becomes a copy of the bytes.
void mAttachQuickTime(mUFO* ufo, const uint8_t* bytes, int32_t length);
// A record of pixels (rows of rowBytes, pixel (0, r, g, b)) at sixteenPoints units per 16
// points; bounds are the pixels' size in points.
mUFO* mUFOFromPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                     int32_t sixteenPoints, int16_t descent, const std::string& encoding);
// A record of a PNG of any kind: its pixels (alpha laid over white), its ExprEncoding text, the
// PNG itself. widthPoints and heightPoints give its size in points (0: one pixel a point).
// Raises 13155 for a PNG that does not decode.
mUFO* mUFOFromPNG(const uint8_t* png, int32_t length, int32_t widthPoints, int32_t heightPoints,
                  int16_t descent);
// Gives a record without pixels the pixels of a PNG, scaled onto its bounds.
void mGiveUFOPNG(mUFO* ufo, const uint8_t* png, int32_t length);
// The record of a notebook's PNG that is over the pixel budget: the PNG kept as it came, no
// pixels, its size in points as given (0: one point a pixel of the PNG's header).
mUFO* mUFOKeptPNG(const uint8_t* png, int32_t length, int32_t widthPoints, int32_t heightPoints,
                  int16_t descent);
// The most a picture of 16-bit pixels from an older notebook may take once converted to PNG;
// beyond it the picture keeps only its view.
inline constexpr size_t kMaxConvertedPNGBytes = size_t{64} * 1024 * 1024;
// Takes in a picture of 16-bit pixels of width x height (points as many as pixels) as its
// record is read; see oPixels16Sink. Its PNG is given up past maxPNGBytes.
std::unique_ptr<oPixels16Sink> mPixels16Picture(int32_t width, int32_t height, int32_t descent,
                                                size_t maxPNGBytes);
// The sentence an over-budget picture shows in its box.
std::string mUFOOverBudgetText(const mUFO* ufo);

mUFO* oDuplicateUFO(mUFO* ufo);
void oDisposeUFO(mUFO* ufo);

// Width, height, ascent (height - descent) in points, units per 16 points (16) and layout (0 for
// a version 1 foreign picture, else 32768). Any pointer may be null.
void oGetUFOInfo(mUFO* ufo, int32_t* width, int32_t* height, int32_t* ascent,
                 int32_t* sixteenPoints, int32_t* layout);
// Draws the picture with its top-left corner at port point (x, y), its size in points times
// the port's one point. On a PostScript port the picture's PostScript document, when it has
// one, is placed on the picture's zone; else the pixels go out as a hexadecimal colour image.
void oDrawUFO(mUFO* ufo, oGraphPort* port, int32_t x, int32_t y);

// The picture as PNG with its encoding in the text chunk (and its PostScript in a second one):
// the PNG it came as while current, else its pixels encoded. Empty for a picture with neither.
std::string mUFOPNG(mUFO* ufo);

// The RTF document of a copied picture: the picture group around the PNG, sized from the
// zone (device units at 72 dpi) and lowered on its line by the zone's depth. Tag and
// identifier are new random texts each time.
std::string oConvertDataToRTF(const std::string& png, const oZone& zone);

// Puts the picture on the clipboard as image/png and text/rtf (inside a copy bracket).
void oSetClipboardUFO(mUFO* ufo);
// The clipboard's image/png as a record, or null when there is none. A PNG that does not
// decode raises 13155 and leaves nothing behind.
mUFO* oGetClipboardUFO();

// Writes the picture's PNG to the file by safe save; a write error is raised and leaves no
// file. A picture without pixels raises -108.
void oMakeUFOFile(const oFilename& file, mUFO* ufo);

// Fills the picture services of the records, the editor's picture hooks and the expression
// layer's duplicate and dispose hooks.
void InstallPictures();
