// Making pictures: the recording port (a pixmap of a zone at a resolution whose drawing becomes
// a picture record), expression pictures that carry their expression's encoding, and the
// picture of the notebook's selection that Copy as Picture puts on the clipboard.
#pragma once

#include <cstdint>
#include <memory>

#include "core/geometry.h"
#include "typeset/color.h"

struct DrawContext;
class eExpr;
struct Obj;
class oPixMap;
struct mUFO;

class oPictPort {
 public:
  // A port over zone (device units) at resolution dots per inch (0: the screen's scale, 72
  // for the picture). flag 1 makes value the picture's descent in points. The context the
  // port is drawn through keeps no pointer to it once the picture is finished or the port goes.
  oPictPort(DrawContext& dc, const oZone& zone, oColorConf layout, uint8_t flag, int32_t value,
            int32_t resolution);
  ~oPictPort();
  oPictPort(const oPictPort&) = delete;
  oPictPort& operator=(const oPictPort&) = delete;

  // The port to draw on (null for an empty zone).
  oPixMap* port() const { return pm_.get(); }
  int32_t resolution() const { return resolution_; }
  // The picture of what was drawn; the port is spent.
  mUFO* finishUFO();

 private:
  void forget();

  DrawContext& dc_;
  std::unique_ptr<oPixMap> pm_;
  int32_t resolution_;
  int16_t descent_;
};

// Sixteen points and one point of a picture port at a resolution (0: 16 and 1).
int32_t oPictSixteenPoints(int32_t resolution);

// The zones of an expression picture from the zone Z (device units at PictureResolution):
// A the expression in points, P that grown by the border, F Z grown by the border in device
// units; length goes from device units to points.
void SetupZones(const oZone* zone, oZone* points, oZone* framed, oZone* framedPoints,
                int32_t* length);

// The picture of an editor tree at PictureResolution with a two-point border and its
// descent, carrying the tree's encoding. The tree is laid out again.
mUFO* ExprToUFO(DrawContext& dc, eExpr* tree, oColor background, uint8_t keepBackground);
// The expression a picture carries (its encoding, else a foreign picture's bytes), or null.
// DecodedBackColor and DecodedBackTransparent say white and transparent when there is none.
eExpr* UFOContent(mUFO* ufo);
// UFOContent, or an empty editor string.
eExpr* UFOToExpr(mUFO* ufo);

// Copy as Picture: the selected statements and parts drawn as when printing, grown by two
// points, on the clipboard as a picture.
void CopySelAsPictToClipboard();
// The zone of a node in the notebook's coordinates (the main theory's offset left out).
void GetGlobalCoords(DrawContext& dc, Obj** node, oZone* out);

// Fills the comment copy and paste hooks and Copy as Picture.
void InstallPicturePort();
