// Embedded pictures: making, copying, measuring, drawing, the clipboard and picture files.
#include "output/ufo.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/picture_records.h"
#include "core/random_digits.h"
#include "core/temporary_file.h"
#include "editor/echar.h"
#include "expr/handlers.h"
#include "notebook/notebook_hooks.h"
#include "output/picture_edit.h"
#include "output/png_codec.h"
#include "output/postscript_port.h"
#include "platform/fonts.h"
#include "platform/host/host.h"
#include "platform/native_port.h"
#include "platform/pasteboard.h"
#include "platform/pixmap.h"
#include "platform/raster.h"
#include "typeset/color.h"
#include "typeset/font_table.h"
#include "typeset/word_wrap.h"

namespace {

[[noreturn]] void failOnFile(const oFilename& file, int code) {
  oErrorAuxString(file.get_Cname());
  oError(static_cast<int16_t>(code ? code : -36));
}

int16_t bigEndian16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Points of n device units at sixteenPoints units per 16 points, rounded.
int32_t unitsToPoints(int32_t n, int32_t sixteenPoints) {
  if (sixteenPoints <= 0) return n;
  return static_cast<int32_t>((int64_t{n} * 16 + sixteenPoints / 2) / sixteenPoints);
}

// A colour pixmap of the picture's pixels, or null for a picture without any.
std::unique_ptr<oPixMap> pixelsAsPixMap(const mUFO* ufo) {
  if (!ufo->hasPixels()) return nullptr;
  oZone z{0, 0, ufo->pixWidth, ufo->pixHeight, 0, 0};
  std::unique_ptr<oPixMap> pm(oNewPixMap(&z, ufo->sixteenPoints, kConfPlatform32));
  if (!pm) return nullptr;
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  pm->get24Data(&base, &rowBytes);
  if (!base) return nullptr;
  const int32_t r = occRedIndex(kConfPlatform32), g = occGreenIndex(kConfPlatform32),
                b = occBlueIndex(kConfPlatform32);
  const int32_t rows = std::min(ufo->pixHeight, pm->portHeight);
  const int32_t cols = std::min(ufo->pixWidth, pm->portWidth);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* from = ufo->pixels.data() + static_cast<size_t>(y) * 4 * ufo->pixWidth;
    uint8_t* to = base + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int32_t x = 0; x < cols; ++x) {
      to[4 * x] = 0;
      to[4 * x + r] = from[4 * x + 1];
      to[4 * x + g] = from[4 * x + 2];
      to[4 * x + b] = from[4 * x + 3];
    }
  }
  pm->set24Data(base, true);
  return pm;
}

// The font of the sentence an over-budget picture shows: the system font, as alerts use.
int32_t SentenceFont() {
  const oFontID sys{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0};
  return oGetFontIndex(&sys, sys.size);
}

// The picture's pixels stretched onto zone z of a port that draws into pixels of its own, each
// from its nearest pixel of the picture, as a pixmap restored stretched would be; only the part
// of the zone inside the port's clip is visited and no copy of the picture is made. False for a
// port of another kind.
bool drawOnRaster(const mUFO* ufo, oGraphPort* port, const oZone& z) {
  auto* native = dynamic_cast<oNativePort*>(port);
  if (!native || !native->surface()) return false;
  mSetThePort(native);
  oRaster r = native->raster();
  const int64_t w = int64_t{z.right} - z.left, h = int64_t{z.bottom} - z.top;
  const int64_t left = int64_t{z.left} + native->originH, top = int64_t{z.top} + native->originV;
  const int64_t x0 = std::clamp<int64_t>(r.clipLeft - left, 0, w), x1 = std::clamp<int64_t>(r.clipRight - left, 0, w);
  const int64_t y0 = std::clamp<int64_t>(r.clipTop - top, 0, h), y1 = std::clamp<int64_t>(r.clipBottom - top, 0, h);
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = ufo->pixels.data() + static_cast<size_t>(y * ufo->pixHeight / h) * 4 * ufo->pixWidth;
    for (int64_t x = x0; x < x1; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x * ufo->pixWidth / w) * 4;
      r.plot(static_cast<int32_t>(left + x), static_cast<int32_t>(top + y),
             oInk{oInkOp::Ink, uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3], 0, nullptr});
    }
  }
  return true;
}

// The picture drawn into zone z of a cairo port: its pixels stretched, or the grey frame of a
// foreign picture that came without any.
void drawOnNative(const mUFO* ufo, oGraphPort* port, const oZone& z) {
  if (z.right <= z.left || z.bottom <= z.top) return;
  if (ufo->overBudget) {
    const int32_t one = std::max(1, port->onePoint);
    port->frameZone(&z, one, &oGray, kLineSolid, 0);
    // The sentence keeps to a readable width however wide the picture.
    const oZone inner{z.left + 4 * one, z.top + 4 * one,
                      std::min(z.right - 4 * one, z.left + 4 * one + 320 * one), z.bottom - 4 * one, 0, 0};
    if (inner.right > inner.left && inner.bottom > inner.top)
      oDrawWordWrapDeluxe(port, mUFOOverBudgetText(ufo).c_str(), SentenceFont(), &inner, &oBlack, 1);
    return;
  }
  if (ufo->hasPixels() && drawOnRaster(ufo, port, z)) return;
  if (std::unique_ptr<oPixMap> pm = pixelsAsPixMap(ufo)) {
    port->restoreStretch(&z, pm.get(), 0);
    return;
  }
  port->frameZone(&z, std::max(1, port->onePoint), &oGray, kLineSolid, 0);
}

// The picture as a PostScript colour image: rows of three bytes a pixel read by readhexstring,
// so that a document needs no definitions of ours to show it.
void drawOnPostScript(const mUFO* ufo, oPostScriptPort* ps, const oZone& z) {
  const int32_t W = z.right - z.left, H = z.bottom - z.top;
  if (W <= 0 || H <= 0) return;
  // A picture without pixels (a foreign picture's frame, an over-budget picture's box) is lines
  // and text.
  if (!ufo->hasPixels()) {
    drawOnNative(ufo, ps, z);
    return;
  }
  // The image has no more samples than the picture has pixels: a large picture printed at a
  // fine resolution costs its own pixels, not the device pixels of its zone.
  const int32_t pw = std::min(W, ufo->pixWidth), ph = std::min(H, ufo->pixHeight);
  oZone pz{0, 0, pw, ph, 0, 0};
  std::unique_ptr<oPixMap> pm(oNewPixMap(&pz, ps->sixteenPoints, kConfPlatform32));
  if (!pm) return;
  pm->eraseZone(&pm->portZone);
  drawOnNative(ufo, pm.get(), pm->portZone);
  oOStream* out = ps->stream;
  char line[128];
  std::snprintf(line, sizeof line, "gsave /mUFOpicstr %d string def ", 3 * pw);
  out->putString(line);
  ps->putPoint(z.left, z.top);
  out->putString("translate\n");
  const int32_t flip = ps->flipped ? -1 : 1;
  if (pw == W && ph == H) {
    std::snprintf(line, sizeof line, "%d %d 8 [1 0 0 %d 0 %d]", W, H, flip, 0);
  } else {
    std::snprintf(line, sizeof line, "%d %d 8 [%s 0 0 %s 0 0]", pw, ph,
                  PSReal(static_cast<double>(pw) / W).c_str(),
                  PSReal(static_cast<double>(flip) * ph / H).c_str());
  }
  out->putString(line);
  out->putString("{currentfile mUFOpicstr readhexstring pop } false 3 colorimage\n");
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  pm->get24Data(&base, &rowBytes);
  if (!base) return;
  static const char digits[] = "0123456789ABCDEF";
  const int32_t r = occRedIndex(kConfPlatform32), g = occGreenIndex(kConfPlatform32),
                b = occBlueIndex(kConfPlatform32);
  std::string row;
  for (int32_t y = 0; y < ph; ++y) {
    row.clear();
    const uint8_t* p = base + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int32_t x = 0; x < pw; ++x) {
      for (int32_t c : {r, g, b}) {
        row += digits[p[4 * x + c] >> 4];
        row += digits[p[4 * x + c] & 15];
      }
      if ((x + 1) % 16 == 0) {
        oTakeABreath();
        row += ' ';
      }
    }
    row += '\n';
    out->putText(row.data(), static_cast<int32_t>(row.size()));
    oTakeABreath();
  }
  pm->set24Data(base, true);
  out->putString("grestore\n");
}

// A graph picture's own PostScript document on the picture's zone: inside a saved context that
// disables showpage and is cleaned of whatever the document leaves on the stacks, the origin
// at the zone's bottom-left corner and the document's bounding box scaled onto the zone.
void placePostScript(const mUFO* ufo, oPostScriptPort* ps, const oZone& z) {
  const int32_t W = z.right - z.left, H = z.bottom - z.top;
  const int32_t w = ufo->width(), h = ufo->height();
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
  oOStream* out = ps->stream;
  out->putString("\n/Bellwick_Labs_context save def\n/dict_count countdictstack def\n"
                 "/op_count count 1 sub def\n66 dict begin\n/showpage {} def\n"
                 "0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash\n");
  ps->putPoint(z.left, z.bottom);
  out->putString("translate\n");
  // The document is y-up in points; an unflipped port runs y down.
  const std::string scale = PSReal(static_cast<double>(W) / w) + " " +
                            PSReal((ps->flipped ? 1.0 : -1.0) * H / h) + " scale\n";
  out->putString(scale.c_str());
  out->putString("%%BeginDocument: graph picture\n");
  out->putText(ufo->postScript.data(), static_cast<int32_t>(ufo->postScript.size()));
  if (ufo->postScript.back() != '\n' && ufo->postScript.back() != '\r') out->putString("\n");
  out->putString("%%EndDocument\ncount op_count sub {pop} repeat\n"
                 "countdictstack dict_count sub {end} repeat\nBellwick_Labs_context restore\n");
}

std::string takeBlock(uint8_t* block, uint32_t length) {
  std::string s(reinterpret_cast<const char*>(block), length);
  _oDisposeMem(block);
  return s;
}

}  // namespace

int16_t mPictDescent(const uint8_t* bytes, int32_t length) {
  for (int32_t i = 0; i + 13 <= length; ++i) {
    const uint8_t* p = bytes + i;
    if (p[0] == 0xA1 && p[1] == 0x00 && p[2] == 0x64 && p[3] == 0x00 && p[5] == 0xB7 &&
        p[6] == 0x78 && p[7] == 0x70 && p[8] == 0x72 && p[9] == 0 && p[10] == 0)
      return bigEndian16(p + 11);
  }
  return 0;
}

mUFO* mGetUFOFromBin(const uint8_t* bytes, int32_t length) {
  auto* ufo = new mUFO;
  ufo->pict.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::max(length, 0)));
  if (length >= 10) {
    ufo->top = bigEndian16(bytes + 2);
    ufo->left = bigEndian16(bytes + 4);
    ufo->bottom = bigEndian16(bytes + 6);
    ufo->right = bigEndian16(bytes + 8);
  }
  ufo->descent = mPictDescent(bytes, length);
  return ufo;
}

void mAttachQuickTime(mUFO* ufo, const uint8_t* bytes, int32_t length) {
  ufo->movie.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::max(length, 0)));
}

mUFO* mUFOFromPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes,
                     int32_t sixteenPoints, int16_t descent, const std::string& encoding) {
  auto* ufo = new mUFO;
  ufo->pixWidth = std::max(width, 0);
  ufo->pixHeight = std::max(height, 0);
  ufo->sourceWidth = ufo->pixWidth;
  ufo->sourceHeight = ufo->pixHeight;
  ufo->sixteenPoints = sixteenPoints > 0 ? sixteenPoints : 16;
  ufo->pixels.resize(static_cast<size_t>(ufo->pixWidth) * ufo->pixHeight * 4);
  for (int32_t y = 0; y < ufo->pixHeight; ++y)
    std::memcpy(ufo->pixels.data() + static_cast<size_t>(y) * 4 * ufo->pixWidth,
                pixels + static_cast<ptrdiff_t>(y) * rowBytes, static_cast<size_t>(4 * ufo->pixWidth));
  ufo->right = clamp16(unitsToPoints(ufo->pixWidth, ufo->sixteenPoints));
  ufo->bottom = clamp16(unitsToPoints(ufo->pixHeight, ufo->sixteenPoints));
  ufo->descent = descent;
  ufo->encoding = encoding;
  return ufo;
}

namespace {
// Shrinks rows of a decode into the picture's view as they come: each view pixel is the mean
// of a kx x ky block of the picture's pixels (alpha laid over white first); blocks at the right
// and bottom edges may be smaller.
class ViewShrinker {
 public:
  explicit ViewShrinker(std::vector<uint8_t>* view) : view_(view) {}

  void start(int32_t width, int32_t height, bool alpha) {
    width_ = width;
    height_ = height;
    alpha_ = alpha;
    mUFOViewFactors(width, height, &kx_, &ky_);
    viewWidth_ = (width + kx_ - 1) / kx_;
    viewHeight_ = (height + ky_ - 1) / ky_;
    view_->assign(static_cast<size_t>(viewWidth_) * viewHeight_ * 4, 0);
    if (kx_ > 1 || ky_ > 1) sums_.assign(static_cast<size_t>(viewWidth_) * 3, 0);
  }

  void row(int32_t y, const uint8_t* from) {
    piece(y, 0, from, width_);
    endRow(y);
  }

  // Pixels x0 .. x0 + n - 1 of row y.
  void piece(int32_t y, int32_t x0, const uint8_t* from, int32_t n) {
    if (kx_ == 1 && ky_ == 1) {
      uint8_t* to = view_->data() + (static_cast<size_t>(y) * width_ + x0) * 4;
      for (int32_t x = 0; x < n; ++x) composite(from + 4 * x, to + 4 * x + 1);
      return;
    }
    // A block's part of the piece is summed in locals and added to its sums once: this runs
    // for every pixel of pictures of tens of millions of pixels.
    uint32_t* const sums = sums_.data();
    for (int32_t x = 0; x < n;) {
      const int32_t block = (x0 + x) / kx_;
      const int32_t end = std::min(n, (block + 1) * kx_ - x0);
      uint32_t r = 0, g = 0, b = 0;
      if (alpha_) {
        uint8_t rgb[3];
        for (; x < end; ++x) {
          composite(from + 4 * x, rgb);
          r += rgb[0];
          g += rgb[1];
          b += rgb[2];
        }
      } else {
        for (const uint8_t *p = from + 4 * x, *stop = from + 4 * end; p < stop; p += 4) {
          r += p[1];
          g += p[2];
          b += p[3];
        }
        x = end;
      }
      uint32_t* sum = sums + static_cast<size_t>(block) * 3;
      sum[0] += r;
      sum[1] += g;
      sum[2] += b;
    }
  }

  // Row y is whole: a block row whose last row it is goes into the view.
  void endRow(int32_t y) {
    if (kx_ == 1 && ky_ == 1) return;
    const int32_t blockRow = y / ky_;
    if ((y + 1) % ky_ != 0 && y + 1 != height_) return;
    const uint32_t rows = static_cast<uint32_t>(y - blockRow * ky_ + 1);
    uint8_t* to = view_->data() + static_cast<size_t>(blockRow) * 4 * viewWidth_;
    for (int32_t v = 0; v < viewWidth_; ++v) {
      const uint32_t count = rows * static_cast<uint32_t>(std::min(kx_, width_ - v * kx_));
      for (int c = 0; c < 3; ++c) {
        uint32_t& sum = sums_[static_cast<size_t>(v) * 3 + static_cast<size_t>(c)];
        to[4 * v + 1 + c] = static_cast<uint8_t>((sum + count / 2) / count);
        sum = 0;
      }
    }
  }

  int32_t viewWidth() const { return viewWidth_; }
  int32_t viewHeight() const { return viewHeight_; }

 private:
  // One pixel's red, green and blue, alpha laid over white.
  void composite(const uint8_t* from, uint8_t* rgb) const {
    if (!alpha_) {
      std::memcpy(rgb, from + 1, 3);
      return;
    }
    const int32_t a = from[3];
    for (int c = 0; c < 3; ++c)
      rgb[c] = static_cast<uint8_t>((from[c] * a + 255 * (255 - a) + 127) / 255);
  }

  std::vector<uint8_t>* view_;
  std::vector<uint32_t> sums_;  // red, green, blue of the block row being gathered
  int32_t width_ = 0, height_ = 0, kx_ = 1, ky_ = 1, viewWidth_ = 0, viewHeight_ = 0;
  bool alpha_ = false;
};

// Decodes a PNG into its view of (0, r, g, b) pixels, alpha laid over white, without ever
// holding the picture's own pixels: w and h get the picture's size, viewW and viewH the view's;
// postScript gets the text of its PostScript chunk.
void decodePNG(const uint8_t* png, int32_t length, std::vector<uint8_t>* pixels, int32_t* w,
               int32_t* h, int32_t* viewW, int32_t* viewH, std::string* text,
               std::string* postScript) {
  // A few kilobytes may announce a picture of gigabytes: its size decides before decoding.
  uint32_t announcedWidth = 0, announcedHeight = 0;
  if (opngPeekSize(png, length, &announcedWidth, &announcedHeight))
    oCheckPictureBudget(announcedWidth, announcedHeight);
  std::vector<uint8_t> view;
  ViewShrinker shrinker(&view);
  opngRowSink sink;
  sink.start = [&](int32_t width, int32_t height, bool alpha) {
    *w = width;
    *h = height;
    shrinker.start(width, height, alpha);
  };
  sink.row = [&](int32_t y, const uint8_t* row) { shrinker.row(y, row); };
  std::vector<opngTextChunk> further;
  opngDecodeRows(png, length, sink, text, &further);
  postScript->clear();
  for (const opngTextChunk& chunk : further)
    if (chunk.key == kPngPostScriptKey) {
      *postScript = chunk.text;
      break;
    }
  pixels->swap(view);
  *viewW = shrinker.viewWidth();
  *viewH = shrinker.viewHeight();
}
}  // namespace

void mUFOViewFactors(int64_t width, int64_t height, int32_t* kx, int32_t* ky) {
  *kx = *ky = 1;
  if (width <= 0 || height <= 0) return;
  auto cells = [&](int32_t fx, int32_t fy) {
    return ((width + fx - 1) / fx) * ((height + fy - 1) / fy);
  };
  int32_t k = 1;
  while (cells(k, k) > kUFOViewPixels) ++k;
  *kx = std::max<int32_t>(k, static_cast<int32_t>((width + kUFOViewSide - 1) / kUFOViewSide));
  *ky = std::max<int32_t>(k, static_cast<int32_t>((height + kUFOViewSide - 1) / kUFOViewSide));
}

mUFO* mUFOFromPNG(const uint8_t* png, int32_t length, int32_t widthPoints, int32_t heightPoints,
                  int16_t descent) {
  auto ufo = std::make_unique<mUFO>();
  decodePNG(png, length, &ufo->pixels, &ufo->sourceWidth, &ufo->sourceHeight, &ufo->pixWidth,
            &ufo->pixHeight, &ufo->encoding, &ufo->postScript);
  ufo->png.assign(reinterpret_cast<const char*>(png), static_cast<size_t>(length));
  const int32_t wp = widthPoints > 0 ? widthPoints : ufo->sourceWidth;
  const int32_t hp = heightPoints > 0 ? heightPoints : ufo->sourceHeight;
  ufo->right = clamp16(wp);
  ufo->bottom = clamp16(hp);
  // The picture's resolution: as many units per 16 points as the PNG has pixels a point.
  ufo->sixteenPoints = wp > 0 ? std::max<int32_t>(1, static_cast<int32_t>((int64_t{ufo->sourceWidth} * 16 + wp / 2) / wp)) : 16;
  ufo->descent = descent;
  return ufo.release();
}

void mGiveUFOPNG(mUFO* ufo, const uint8_t* png, int32_t length) {
  if (ufo->hasPixels()) return;
  std::vector<uint8_t> pixels;
  int32_t w = 0, h = 0, viewW = 0, viewH = 0;
  std::string text, postScript;
  decodePNG(png, length, &pixels, &w, &h, &viewW, &viewH, &text, &postScript);
  ufo->pixels.swap(pixels);
  ufo->pixWidth = viewW;
  ufo->pixHeight = viewH;
  ufo->sourceWidth = w;
  ufo->sourceHeight = h;
  const int32_t wp = ufo->width();
  ufo->sixteenPoints = wp > 0 ? std::max<int32_t>(1, static_cast<int32_t>((int64_t{w} * 16 + wp / 2) / wp)) : 16;
  ufo->png.assign(reinterpret_cast<const char*>(png), static_cast<size_t>(length));
  if (ufo->encoding.empty()) ufo->encoding = text;
  if (ufo->postScript.empty()) ufo->postScript = postScript;
}

mUFO* mUFOKeptPNG(const uint8_t* png, int32_t length, int32_t widthPoints, int32_t heightPoints,
                  int16_t descent) {
  auto ufo = std::make_unique<mUFO>();
  uint32_t w = 0, h = 0;
  opngPeekSize(png, length, &w, &h);
  ufo->sourceWidth = static_cast<int32_t>(std::min<uint32_t>(w, INT32_MAX));
  ufo->sourceHeight = static_cast<int32_t>(std::min<uint32_t>(h, INT32_MAX));
  ufo->png.assign(reinterpret_cast<const char*>(png), static_cast<size_t>(std::max(length, 0)));
  ufo->right = clamp16(widthPoints > 0 ? widthPoints : ufo->sourceWidth);
  ufo->bottom = clamp16(heightPoints > 0 ? heightPoints : ufo->sourceHeight);
  ufo->descent = descent;
  ufo->overBudget = true;
  return ufo.release();
}

std::string mUFOOverBudgetText(const mUFO* ufo) {
  const char* text = GetOneString(ufo->boxMessage, kErrorMessages);
  std::string s = text && *text ? text : "^0";
  const bool smaller = ufo->boxMessage == kMsgPictureSavedSmaller;
  const std::string size = smaller ? std::to_string(ufo->boxSize[0]) + " by " + std::to_string(ufo->boxSize[1])
                                   : std::to_string(ufo->sourceWidth) + " by " + std::to_string(ufo->sourceHeight);
  if (size_t at = s.find("^0"); at != std::string::npos) s.replace(at, 2, size);
  if (size_t at = s.find("^1"); at != std::string::npos)
    s.replace(at, 2, std::to_string(ufo->pixWidth) + " by " + std::to_string(ufo->pixHeight));
  return s;
}

mUFO* oDuplicateUFO(mUFO* ufo) { return ufo ? new mUFO(*ufo) : nullptr; }

void oDisposeUFO(mUFO* ufo) {
  if (!ufo) return;
  ForgetPictureEdit(ufo);
  delete ufo;
}

void oGetUFOInfo(mUFO* ufo, int32_t* width, int32_t* height, int32_t* ascent,
                 int32_t* sixteenPoints, int32_t* layout) {
  if (width) *width = ufo->width();
  if (height) *height = ufo->height();
  if (ascent) *ascent = ufo->height() - ufo->descent;
  if (sixteenPoints) *sixteenPoints = 16;
  if (layout) {
    const bool version1 = ufo->pict.size() >= 12 && static_cast<uint8_t>(ufo->pict[10]) == 0x11 &&
                          static_cast<uint8_t>(ufo->pict[11]) == 0x01;
    *layout = version1 ? 0 : 32768;
  }
}

void oDrawUFO(mUFO* ufo, oGraphPort* port, int32_t x, int32_t y) {
  if (!ufo || !port) return;
  const int32_t one = std::max(1, port->onePoint);
  const oZone z{x, y, x + ufo->width() * one, y + ufo->height() * one, 0, 0};
  if (auto* ps = dynamic_cast<oPostScriptPort*>(port)) {
    if (!ufo->postScript.empty())
      placePostScript(ufo, ps, z);
    else
      drawOnPostScript(ufo, ps, z);
    return;
  }
  drawOnNative(ufo, port, z);
}

std::string mUFOPNG(mUFO* ufo) {
  if (!ufo) return {};
  if (!ufo->png.empty()) return ufo->png;
  if (!ufo->hasPixels()) return {};
  uint8_t* out = nullptr;
  uint32_t length = 0;
  std::vector<opngTextChunk> further;
  if (!ufo->postScript.empty()) further.push_back({kPngPostScriptKey, ufo->postScript});
  // Pixels finer than the screen's say so: a viewer shows them at the picture's size in points.
  const int32_t dpi = ufo->sixteenPoints > 16 ? (ufo->sixteenPoints * 72 + 8) / 16 : 0;
  opngEncode(&out, &length, ufo->pixels.data(), ufo->pixWidth, ufo->pixHeight, 4 * ufo->pixWidth,
             ufo->encoding, 0, further, dpi);
  ufo->png = takeBlock(out, length);
  return ufo->png;
}

std::string oConvertDataToRTF(const std::string& png, const oZone& zone) {
  oTakeABreath();
  const int32_t W = zone.right - zone.left, H = zone.bottom - zone.top;
  const int32_t D = H - zone.base;
  const std::string tag = random_number(10, 9), id = random_number(16, 32);
  oTakeABreath();
  oTakeABreath();
  const uint16_t lower = static_cast<uint16_t>(2 * D + 2);
  std::string rtf = "{\\rtf1\\mac\\ansicpg10000\\uc1 \\deff0\\deflang1033\\deflangfe1033";
  rtf += "{\\dn" + std::to_string(lower) + " }{\\dn" + std::to_string(lower) + " \n";
  rtf +=
      "{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}"
      "{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn pibName}{\\sv 0}}}{\\sp{\\sn pibFlags}{\\sv 2}}"
      "{\\sp{\\sn fLine}{\\sv 0}}\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0"
      "\\piccropb0\n";
  rtf += "\\picw" + std::to_string(W) + "\\pich" + std::to_string(H);
  rtf += "\\picwgoal" + std::to_string(static_cast<uint16_t>(W * 20)) + "\\pichgoal" +
         std::to_string(static_cast<uint16_t>(H * 20));
  rtf += "\\pngblip\\bliptag-" + tag + "\\blipupi72{\\*\\blipuid " + id + "}";
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < png.size(); ++i) {
    if (i > 0 && i % 64 == 0) rtf += '\n';
    const uint8_t c = static_cast<uint8_t>(png[i]);
    rtf += digits[c >> 4];
    rtf += digits[c & 15];
  }
  rtf += "}}}";
  return rtf;
}

void oSetClipboardUFO(mUFO* ufo) {
  const std::string png = mUFOPNG(ufo);
  if (png.empty() || !_mThePasteboard) return;
  oHost().clipboardPut("image/png", png);
  const oZone zone{0, 0, ufo->width(), ufo->height(), 0, ufo->height() - ufo->descent};
  oHost().clipboardPut("text/rtf", oConvertDataToRTF(png, zone));
}

mUFO* oGetClipboardUFO() {
  std::string bytes;
  if (!oHost().clipboardGet("image/png", &bytes)) return nullptr;
  if (bytes.size() > static_cast<size_t>(kMaxUFORecordBytes)) oError(kErrPicture);
  return mUFOFromPNG(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int32_t>(bytes.size()), 0, 0, 0);
}

void oMakeUFOFile(const oFilename& file, mUFO* ufo) {
  const std::string png = mUFOPNG(ufo);
  if (png.size() < 25) oError(kErrMemFull);
  TemporaryFile temp(file);
  const int fd = temp.openForWriting();
  if (fd < 0) failOnFile(file, errno);
  size_t done = 0;
  while (done < png.size()) {
    const ssize_t n = ::write(fd, png.data() + done, std::min<size_t>(png.size() - done, 16384));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : ENOSPC;
      ::close(fd);
      failOnFile(file, code);  // the temporary file goes with temp
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) failOnFile(file, errno);
  temp.commit();
}

namespace {
// A picture of 16-bit pixels, five bits a colour (x rrrrr ggggg bbbbb, stored low byte first),
// taken in as its record is read: each piece of pixels is widened to 8 bits a colour, goes into
// the PNG the picture keeps and is saved as (the writer has no 16-bit record), and is shrunk
// into the view it is drawn from. Neither the record's pixels nor the picture's own pixels are
// ever held whole. A picture over the pixel budget keeps its PNG and is shown as a box, as a
// notebook's PNG over the budget is; one whose PNG would pass kMaxConvertedPNGBytes keeps only
// its view, shown as a box that says it is saved at the view's size.
class Pixels16Picture : public oPixels16Sink {
  // Five bits widened to eight: the top bits repeated below them, so 0 stays 0 and 31 is 255.
  static constexpr auto kWiden = [] {
    std::array<uint8_t, 32> t{};
    for (uint32_t c = 0; c < 32; ++c) t[c] = static_cast<uint8_t>(c << 3 | c >> 2);
    return t;
  }();

 public:
  Pixels16Picture(int32_t width, int32_t height, int32_t descent, size_t maxPNGBytes)
      : width_(width), height_(height), descent_(descent), png_(width, height, maxPNGBytes),
        shrinker_(&view_) {
    shrinker_.start(width, height, false);
  }

  void pixels(const uint8_t* data, int32_t count) override {
    constexpr int32_t kPiece = 2048;
    uint8_t rgb[4 * kPiece];
    while (count > 0 && y_ < height_) {
      const int32_t n = std::min({count, kPiece, width_ - x_});
      uint8_t* to = rgb;
      const uint8_t* const widen = kWiden.data();
      for (const uint8_t *from = data, *end = data + 2 * n; from != end; from += 2, to += 4) {
        const uint32_t v = from[0] | uint32_t{from[1]} << 8;
        to[0] = 0;
        to[1] = widen[(v >> 10) & 31];
        to[2] = widen[(v >> 5) & 31];
        to[3] = widen[v & 31];
      }
      png_.pixels(rgb, n);
      shrinker_.piece(y_, x_, rgb, n);
      data += 2 * static_cast<size_t>(n);
      count -= n;
      x_ += n;
      if (x_ == width_) {
        shrinker_.endRow(y_);
        x_ = 0;
        ++y_;
        oTakeABreath();
      }
    }
  }

  mUFO* finish() override {
    std::string png = png_.finish();
    auto ufo = std::make_unique<mUFO>();
    ufo->sourceWidth = width_;
    ufo->sourceHeight = height_;
    // The record's pixels are as many as the size record's points.
    ufo->right = clamp16(width_);
    ufo->bottom = clamp16(height_);
    ufo->descent = clamp16(descent_);
    if (!png.empty() && oOverPictureBudget(width_, height_)) {
      ufo->png = std::move(png);
      ufo->overBudget = true;
      return ufo.release();
    }
    ufo->pixels.swap(view_);
    ufo->pixWidth = shrinker_.viewWidth();
    ufo->pixHeight = shrinker_.viewHeight();
    if (png.empty()) {
      // Saved from the view: the picture is its view from now on.
      ufo->sourceWidth = ufo->pixWidth;
      ufo->sourceHeight = ufo->pixHeight;
      ufo->sixteenPoints = std::max<int32_t>(1, static_cast<int32_t>((int64_t{ufo->pixWidth} * 16 + width_ / 2) / width_));
      ufo->overBudget = true;
      ufo->boxMessage = kMsgPictureSavedSmaller;
      ufo->boxSize[0] = width_;
      ufo->boxSize[1] = height_;
    } else {
      ufo->png = std::move(png);
    }
    return ufo.release();
  }

 private:
  int32_t width_, height_, descent_;
  int32_t x_ = 0, y_ = 0;
  opngRowWriter png_;
  std::vector<uint8_t> view_;
  ViewShrinker shrinker_;
};
}  // namespace

std::unique_ptr<oPixels16Sink> mPixels16Picture(int32_t width, int32_t height, int32_t descent,
                                                size_t maxPNGBytes) {
  return std::make_unique<Pixels16Picture>(width, height, descent, maxPNGBytes);
}

namespace {
// Whether a PNG's header announces more pixels than the budget lets a picture take in.
bool OverPixelBudget(const uint8_t* png, int32_t length) {
  uint32_t w = 0, h = 0;
  return opngPeekSize(png, length, &w, &h) && oOverPictureBudget(w, h);
}
}  // namespace

void InstallPictures() {
  oPictureServices& s = oPictures();
  s.getInfo = [](mUFO* u) {
    oUFOInfo info;
    int32_t ascent = 0;
    oGetUFOInfo(u, &info.width, &info.height, &ascent, nullptr, &info.layout);
    info.descent = u->descent;
    info.depth = 32;
    return info;
  };
  s.writeComponents = [](oOStream* stream, const std::string& separator, mUFO* u) {
    if (u->pict.empty()) return;
    oWriteUFOBinary(stream, separator, 'p', reinterpret_cast<const uint8_t*>(u->pict.data()),
                    static_cast<int32_t>(u->pict.size()), true);
    if (!u->movie.empty())
      oWriteUFOBinary(stream, separator, 'q', reinterpret_cast<const uint8_t*>(u->movie.data()),
                      static_cast<int32_t>(u->movie.size()), true);
  };
  s.encodePNG = [](mUFO* u, int32_t, int32_t) { return mUFOPNG(u); };
  s.pictHandle = [](mUFO** place, const uint8_t* data, int32_t length) {
    if (!*place) *place = mGetUFOFromBin(data, length);
  };
  s.movieHandle = [](mUFO** place, const uint8_t* data, int32_t length) {
    if (!*place) oError(kErrBadData);
    mAttachQuickTime(*place, data, length);
  };
  s.fromPixels16 = [](int32_t width, int32_t height, int32_t descent) {
    return mPixels16Picture(width, height, descent, kMaxConvertedPNGBytes);
  };
  // A notebook's picture over the pixel budget is kept as it came: the rest of the notebook
  // opens, and saving writes the picture back unchanged.
  s.fromPNG = [](const uint8_t* png, int32_t length, int32_t width, int32_t height, int32_t,
                 int32_t descent) {
    if (OverPixelBudget(png, length))
      return mUFOKeptPNG(png, length, width, height, static_cast<int16_t>(descent));
    return mUFOFromPNG(png, length, width, height, static_cast<int16_t>(descent));
  };
  s.givePNG = [](mUFO* u, const uint8_t* png, int32_t length) {
    if (!OverPixelBudget(png, length)) {
      mGiveUFOPNG(u, png, length);
    } else if (!u->hasPixels() && u->png.empty()) {
      u->png.assign(reinterpret_cast<const char*>(png), static_cast<size_t>(std::max(length, 0)));
    }
  };
  s.dispose = oDisposeUFO;
  ExprHooks().oDuplicateUFO = oDuplicateUFO;
  ExprHooks().oDisposeUFO = oDisposeUFO;
  eUFOs().info = [](mUFO* u, int32_t* w, int32_t* h, int32_t* descent, int32_t* scale) {
    oGetUFOInfo(u, w, h, nullptr, scale, nullptr);
    *descent = u->descent;
  };
  eUFOs().draw = oDrawUFO;
  eUFOs().click = oClickUFO;
  NotebookHooks().IdlePictureEdits = CheckOutstandingEdits;
}
