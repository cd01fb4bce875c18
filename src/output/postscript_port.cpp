// The PostScript port: header and prolog, geometry, text, images, integral signs and horns.
#include "output/postscript_port.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/memory.h"
#include "core/messages.h"
#include "platform/fonts.h"
#include "platform/native_port.h"
#include "platform/pixmap.h"
#include "platform/platform_services.h"
#include "platform/ps_fonts.h"
#include "typeset/font_table.h"

// Turns drawing calls into PostScript text appended to an output stream. Constructing a port
// writes the header, saves the interpreter's state, sets the matrix and opens one gsave level, and
// writeTrailer closes both levels in reverse order. Coordinates pass through putPoint, which
// handles the direction of the vertical axis, while colour, width and dash pass through writers
// that skip a value already in force. Stroked lines need the order startDeluxeLine, moveTo,
// lineTo, endLine, with a segment count kept in the shared PSDoc state. Text is written as glyph
// names where a table supplies them and as escaped strings otherwise. A small buffered stream near
// the end passes finished text to a callback.
std::string PSReal(double x) {
  char buf[64];
  // to_chars adds no terminating zero, so the string is built up to r.ptr. Twelve significant
  // digits with sign and exponent fit easily in 64 bytes.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 12);
  return std::string(buf, r.ptr);
}

namespace {

inline constexpr int16_t kMsgProgramName = 632;

std::string Real(double x) { return PSReal(x); }

// Nearest integer, ties to even.
int32_t NearestEven(double x) {
  const double f = std::floor(x);
  const double d = x - f;
  double r = f;
  // Only an exact half looks at the parity of the floor: 2.5 has floor 2, which is even, and stays
  // 2, while 3.5 has floor 3 and becomes 4. It holds for negatives too, since -1.5 has floor -2
  // and gives -2.
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  return static_cast<int32_t>(r);
}

}  // namespace

oPSDocState& PSDoc() {
  static oPSDocState s;
  return s;
}

// The initializer list reads the old values before the body overwrites them, so nested scopes
// unwind correctly as long as they end in reverse order.
oEPSExportScope::oEPSExportScope(uint8_t makeEPSFile, int32_t PSOutputType)
    : make_(PSDoc().makeEPSFile), type_(PSDoc().PSOutputType) {
  PSDoc().makeEPSFile = makeEPSFile;
  PSDoc().PSOutputType = PSOutputType;
}

oEPSExportScope::~oEPSExportScope() {
  PSDoc().makeEPSFile = make_;
  PSDoc().PSOutputType = type_;
}

std::string PSEscape(uint8_t c) {
  if (c >= 32 && c <= 126) {
    if (c == '(' || c == ')' || c == '\\') return std::string{'\\', static_cast<char>(c)};
    return std::string(1, static_cast<char>(c));
  }
  char buf[8];
  // Three digits are needed even for small codes: byte 10 becomes \012, and a digit that follows
  // in the text cannot be taken as part of the escape.
  std::snprintf(buf, sizeof buf, "\\%03o", c);
  return buf;
}

// ---- document ----

oPostScriptPort::oPostScriptPort(oOStream* s, const oZone* zone, const oPoint* offset, int32_t sp,
                                 int32_t rot, uint8_t flip, uint8_t qd)
    : oGraphPort(sp, true), stream(s), rotation(flip ? -rot : rot), boundsPts{}, flipped(flip),
      qdPrologue(qd) {
  platformPort = nullptr;
  portWidth = zone->right - zone->left;
  portHeight = zone->bottom - zone->top;
  portZone = *zone;
  clipZone = *zone;
  color = oBlack;
  backColor = oWhite;
  // Points per device unit. With sp = 256 this is 0.0625, so a zone 1600 units wide gives a
  // bounding box 100 points wide.
  const double k = 16.0 / sp;
  boundsPts = oZone{NearestEven(zone->left * k), NearestEven(zone->top * k), NearestEven(zone->right * k),
                    NearestEven(zone->bottom * k), 0, 0};
  oRotateZone(rotation, &boundsPts);
  if (offset) {
    boundsPts.left -= offset->h;
    boundsPts.right -= offset->h;
    boundsPts.top -= offset->v;
    boundsPts.bottom -= offset->v;
  }
  // The box is shifted so that its top left corner is at zero, and the shift is kept in originH
  // and originV. A box from -10 to 90 gives originH = 10 and becomes 0 to 100. Whatever the offset
  // was, it therefore survives only in the origin and not in the BoundingBox comment.
  originH = -boundsPts.left;
  originV = -boundsPts.top;
  boundsPts.left += originH;
  boundsPts.right += originH;
  boundsPts.top += originV;
  boundsPts.bottom += originV;
  oTakeABreath();

  const char* text = oGetString(kMsgProgramName);
  const std::string program = text ? text : "";
  const std::string title = program + " Printing";
  stream->putLine("%!PS-Adobe-2.0 EPSF-1.2");
  stream->putFLine("%%%%Creator: %s", oNameAndVersion().c_str());
  stream->putFLine("%%%%Title:%s", title.c_str());
  stream->putFLine("%%%%CreationDate:%s", oGetTimeStamp().c_str());
  stream->putLine("%%Pages 0");
  // The same list goes under both comments, as it stands at this moment. A font added to the list
  // after construction will not appear in this header.
  for (const char* comment : {"%%DocumentFonts: ", "%%DocumentNeededFonts: "}) {
    stream->putString(comment);
    for (const oDocFont& f : opsDocFonts()) {
      stream->putChar(' ');
      stream->putString(f.psName.c_str());
    }
    stream->putLine("");
  }
  stream->putFLine("%%%%BoundingBox: 0 0 %d %d ", boundsPts.right - boundsPts.left,
                   boundsPts.bottom - boundsPts.top);
  stream->putLine("%%EndComments");
  // Paired with the restore in writeTrailer, which also discards the macros defined in between.
  stream->putLine("save");
  if (qdPrologue) stream->putLine("translate currentpoint scale ");
  stream->putLine("2 setlinecap 0 setlinejoin  2 setmiterlimit");
  // Adds the absolute values of the four scale and rotation entries of the current matrix and
  // divides 2 by the sum. A plain scale of 4 gives 2 / 8 = 0.25, the size of one device pixel in
  // the units in force here. The Lw and Rz macros subtract onepx, so it must be defined before
  // either runs.
  stream->putLine(
      "6 array currentmatrix aload pop pop pop abs exch abs add exch abs add exch abs add 2 exch div "
      "/onepx exch def");
  const double W = portWidth, H = portHeight;
  // Quarter turns from hundredths of a degree. The mask also brings negative angles into 0 to 3:
  // -9000 / 9000 = -1, and -1 & 3 = 3.
  const int32_t q = (rotation / 9000) & 3;
  double m[6] = {k, 0, 0, k, 0, 0};
  if (q == 1) {
    // Maps (x, y) to (k * y, k * W - k * x). The translation k * W keeps the result at or above
    // zero for x from 0 to W.
    m[0] = 0; m[1] = -k; m[2] = k; m[3] = 0; m[4] = 0; m[5] = k * W;
  } else if (q == 2) {
    m[0] = -k; m[3] = -k;
  } else if (q == 3) {
    // The opposite quarter turn: (x, y) goes to (k * H - k * y, k * x), and here the horizontal
    // result needs the translation.
    m[0] = 0; m[1] = k; m[2] = -k; m[3] = 0; m[4] = k * H; m[5] = 0;
  }
  std::string matrix = "[ ";
  for (double x : m) matrix += Real(x) + " ";
  matrix += "] concat";
  stream->putLine(matrix.c_str());
  oPSDocState& d = PSDoc();
  // The flags are shared by the whole process, so those left set by an earlier document would
  // suppress macros that this one still has to define.
  d.Hdef = d.TUdef = d.TSdef = d.Tdef = d.Rdef = d.Ldef = d.LWdef = d.LSdef = d.Cdef = d.Gdef = 0;
  stream->putLine("%%EndProlog");
  // Opens the level that clipToZone closes and reopens. Exactly one such level must be open
  // between drawing operations, or the grestore there and in writeTrailer would hit the wrong
  // state.
  stream->putLine("gsave");
  defineMLS();
}

oPostScriptPort::~oPostScriptPort() = default;

void oPostScriptPort::writeTrailer() {
  stream->putLine("grestore");
  stream->putLine("%%Trailer");
  stream->putLine("restore");
}

oPostScriptPort* oNewPostScriptPort(oOStream* stream, const oZone* zone, const oPoint* offset,
                                    int32_t sixteenPoints, int32_t rotation, uint8_t flipped,
                                    uint8_t qdPrologue) {
  return new oPostScriptPort(stream, zone, offset, sixteenPoints, rotation, flipped, qdPrologue);
}

// Defines the path macros. The constructor calls this once the flags are cleared, so later calls
// return at the guard. Definitions live in a dictionary and not in the graphics state, so they
// outlast the grestore of clipToZone.
void oPostScriptPort::defineMLS() {
  oPSDocState& d = PSDoc();
  if (d.Ldef) return;
  put("/bdef {bind def} bind def\n");
  put("/gs {{glyphshow} forall} bdef\n");
  put("/Sz /stroke load def \n");
  d.Ldef = 1;
  oTakeABreath();
  // Mz and Lz move the point by half the current line width to the right and down the page. A
  // stroke, which PostScript centres on its path, then hangs to the right of and below the given
  // point. With y growing upward, down means subtracting.
  const char* sign = flipped ? " sub " : " add ";
  put("/Mz {currentlinewidth .5 mul ");
  put(sign);
  put(" exch currentlinewidth .5 mul add exch moveto} bind def \n");
  put("/Lz {currentlinewidth .5 mul ");
  put(sign);
  put(" exch currentlinewidth .5 mul add exch lineto} bind def \n");
}

// ---- geometry ----

void oPostScriptPort::putNumber(int32_t n) {
  stream->putF("%d ", n);
  oTakeABreath();
}

// Takes port coordinates with v growing downward. With flipped set and portHeight = 100, v = 30 is
// written as 70. Code that writes a vertical position without this method has to do the same
// conversion itself.
void oPostScriptPort::putPoint(int32_t h, int32_t v) {
  putNumber(h);
  putNumber(flipped ? portHeight - v : v);
}

void oPostScriptPort::putColor(const oColor* k) {
  // The comparison counts only while colorKnown_ is set. After a grestore the interpreter may be
  // using another colour than curColor, and skipping the write would paint in the wrong one.
  if (colorKnown_ && k->red == curColor.red && k->green == curColor.green && k->blue == curColor.blue)
    return;
  oPSDocState& d = PSDoc();
  // Equal components need one number: 128, 128, 128 is written as "128 Gz". Both macros divide by
  // 255 because PostScript takes components from 0 to 1.
  if (k->red == k->green && k->green == k->blue) {
    if (!d.Gdef) {
      put("\n/Gz {255 div setgray} bind def\n");
      d.Gdef = 1;
    }
    stream->putF("%d Gz ", k->red);
  } else {
    if (!d.Cdef) {
      put("\n/Cz { 3 2 roll 255 div 3 1 roll 255 div exch 255 div exch setrgbcolor} bind def\n");
      d.Cdef = 1;
    }
    stream->putF("%d %d %d Cz ", k->red, k->green, k->blue);
  }
  curColor = *k;
  colorKnown_ = true;
}

// The macro subtracts onepx, so the width in the interpreter is one device pixel less than w. The
// -1 that forgetState and clipToZone store matches no real width and forces the next write.
void oPostScriptPort::putLineWidth(int32_t w) {
  if (w == curLineWidth) return;
  oPSDocState& d = PSDoc();
  if (!d.LWdef) {
    put("/Lw {onepx sub setlinewidth} bind def\n");
    d.LWdef = 1;
  }
  stream->putF("%d Lw ", w);
  oTakeABreath();
  curLineWidth = w;
}

void oPostScriptPort::putLineStyle(int32_t s) {
  if (s == curLineStyle) return;
  // Half a point in device units, but at least 1 so that the dash array never holds only zeros.
  // With sixteenPoints = 256, d is 8: dots are 8 on and 24 off, dashes 48 on and 48 off. The
  // lengths are fixed in the macros on first use.
  const int32_t d = std::max(1, sixteenPoints / 32);
  oPSDocState& doc = PSDoc();
  if (!doc.LSdef) {
    put("/Ls { [] 0 setdash} bind def\n");
    doc.LSdef = 1;
    stream->putFLine("/Ldt { [%d %d] 0 setdash} bind def /Lds { [%d] 0 setdash} bind def", d, 3 * d, 6 * d);
  }
  if (s == kLineSolid) put(" Ls ");
  if (s == kLineDotted) put(" Ldt ");
  if (s == kLineDashed) put(" Lds ");
  curLineStyle = s;
}

// To be called after a grestore that ends a section which may have written colour or width. The
// dash is not forgotten, because no gsave section in this port writes one; a new section that
// calls putLineStyle would have to reset curLineStyle as well.
void oPostScriptPort::forgetState() {
  colorKnown_ = false;
  curLineWidth = -1;
}

void oPostScriptPort::setColors(const oColor* fore, const oColor* back) {
  color = fore ? *fore : oBlack;
  backColor = back ? *back : oWhite;
}

// The width has to be written before the first moveTo, because Mz and Lz read currentlinewidth
// when they run. Setting totalsegs to 1 marks a line as open, which moveTo and lineTo assert.
void oPostScriptPort::startDeluxeLine(int32_t width, const oColor* c, oLineStyle style, uint8_t) {
  putLineWidth(width);
  putColor(c ? c : &color);
  putLineStyle(style);
  PSDoc().totalsegs = 1;
}

void oPostScriptPort::moveTo(int32_t h, int32_t v) {
  if (PSDoc().totalsegs == 0) _oAssertionFailure(__FILE__, __LINE__, "PS moveTo");
  defineMLS();
  putPoint(h, v);
  put("Mz\n");
  // Kept in port coordinates, before the flip and the half-width shift, so that move and line can
  // add their offsets to it directly.
  curPoint = oPoint{h, v};
}

void oPostScriptPort::lineTo(int32_t h, int32_t v) {
  oPSDocState& d = PSDoc();
  if (d.totalsegs == 0) _oAssertionFailure(__FILE__, __LINE__, "PS lineTo");
  putPoint(h, v);
  put("Lz\n");
  // The count starts at 1, so the 300th lineTo brings it to 301 and triggers the stroke below. The
  // restart at 1 leaves the line open and makes the following pieces equally long.
  d.totalsegs += 1;
  curPoint = oPoint{h, v};
  // Long polylines are stroked in pieces that share their end points, within the
  // interpreter's path limits.
  if (d.totalsegs > 300) {
    put("Sz\n");
    putPoint(h, v);
    put("Mz\n");
    d.totalsegs = 1;
  }
}

void oPostScriptPort::move(int32_t dh, int32_t dv) { moveTo(curPoint.h + dh, curPoint.v + dv); }
void oPostScriptPort::line(int32_t dh, int32_t dv) { lineTo(curPoint.h + dh, curPoint.v + dv); }

// Strokes what is left of the path and marks the line closed, so a moveTo or lineTo without a new
// startDeluxeLine trips the assertion.
void oPostScriptPort::endLine() {
  put(" Sz \n");
  PSDoc().totalsegs = 0;
}

void oPostScriptPort::arct(int32_t ha, int32_t va, int32_t hb, int32_t vb, int32_t r) {
  putPoint(ha, va);
  putPoint(hb, vb);
  putNumber(r);
  put("arct\n");
}

void oPostScriptPort::dotAt(int32_t h, int32_t v) {
  // One point in device units: 16 with sixteenPoints = 256. The dot starts at h and is centred
  // vertically on v.
  const int32_t d = sixteenPoints / 16, r = d / 2;
  // gsave also keeps the current path, which the newpath in Rz would otherwise clear.
  put("gsave\n");
  const oZone z{h, v - r, h + d, v + r, 0, 0};
  paintCircle(&z);
  put("grestore \n");
  forgetState();
  curPoint = oPoint{h, v};
}

// Uses plain moveto and lineto, not Mz and Lz: a filled zone must cover its exact bounds without
// the half-width shift. A null colour means the port's own.
void oPostScriptPort::paintZone(const oZone* z, const oColor* c) {
  putColor(c ? c : &color);
  putPoint(z->left, z->top);
  put("moveto\n");
  putPoint(z->right, z->top);
  put("lineto\n");
  putPoint(z->right, z->bottom);
  put("lineto\n");
  putPoint(z->left, z->bottom);
  put("lineto closepath fill\n");
}

void oPostScriptPort::eraseZone(const oZone* z) { paintZone(z, &backColor); }

void oPostScriptPort::eraseArea(void*) {}

void oPostScriptPort::frameZone(const oZone* z, int32_t w, const oColor* c, oLineStyle s, uint8_t mode) {
  startDeluxeLine(w, c, s, mode);
  moveTo(z->left, z->top);
  // The pen hangs to the right and below, so the right and bottom sides are pulled in by w. For a
  // zone from 0 to 100 and w = 4 the right side runs at 96 and covers 96 to 100, keeping the frame
  // inside the zone.
  lineTo(z->right - w, z->top);
  lineTo(z->right - w, z->bottom - w);
  lineTo(z->left, z->bottom - w);
  lineTo(z->left, z->top);
  endLine();
}

// Rz receives the left and bottom edges and the width, and finds the centre half a width in from
// both. The height is never used, so the zone has to be square. For left 10, bottom 50 and width
// 20, unflipped, the centre is near (20, 40), less half of onepx on each axis. The two variants
// differ in whether up the page is a larger or a smaller y.
void oPostScriptPort::paintCircle(const oZone* z) {
  putColor(&color);
  oPSDocState& d = PSDoc();
  if (!d.Rdef) {
    put(flipped ? "/Rz {newpath onepx sub .5 mul exch 1 index add 3 1 roll exch 1 index add 3 1 roll 0 360 "
                  "arc fill} bind def\n"
                : "/Rz {newpath onepx sub .5 mul exch 1 index sub 3 1 roll exch 1 index add 3 1 roll 0 360 "
                  "arc fill} bind def\n");
    d.Rdef = 1;
  }
  putPoint(z->left, z->bottom);
  putNumber(z->right - z->left);
  put("Rz\n");
}

// The text must end with a zero unit, and c must not be null, as there is no fallback to the
// port's colour here. If no path can be made, nothing is written.
void oPostScriptPort::drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v,
                                      const oColor* c, uint8_t, int32_t angle) {
  int32_t count = 0;
  while (text[count]) ++count;
  cairo_path_t* path = oAsianTextPath(text, count, font, sixteenPoints);
  if (!path) return;
  auto point = [&](const cairo_path_data_t& p) {
    int32_t x = oRoundToUnits(p.point.x), y = oRoundToUnits(p.point.y);
    // The rotation is applied to the offset from the text origin before h and v are added, so the
    // string turns about (h, v).
    if (angle != 0) oRotateCoords(angle, &x, &y);
    putPoint(h + x, v + y);
  };
  put("newpath ");
  // In a cairo path, header.length counts the header itself and its points, so it is the step to
  // the next element, and the points start at d[1].
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO: point(d[1]); put("moveto "); break;
      case CAIRO_PATH_LINE_TO: point(d[1]); put("lineto "); break;
      case CAIRO_PATH_CURVE_TO:
        point(d[1]);
        point(d[2]);
        point(d[3]);
        put("curveto ");
        break;
      case CAIRO_PATH_CLOSE_PATH: put("closepath\n"); break;
    }
  }
  cairo_path_destroy(path);
  // The colour can follow the path, since setting it leaves the current path alone.
  putColor(c);
  put("fill\n");
}

void oPostScriptPort::paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t,
                                   int32_t width, int32_t) {
  if (n <= 0) return;
  // Starting at the last point closes the outline without closepath. Three points give a move to
  // p2 and then lines to p0, p1 and p2.
  putPoint(pts[n - 1].h, pts[n - 1].v);
  put("Mz ");
  for (int32_t i = 0; i < n; ++i) {
    putPoint(pts[i].h, pts[i].v);
    put("Lz ");
  }
  if (width != 0) {
    if (fill) {
      // fill consumes the path. The gsave keeps a copy, so the same outline is still there to be
      // stroked after the grestore.
      put("gsave ");
      putColor(fill);
      put("fill\n");
      put("grestore ");
      forgetState();
    }
    putLineWidth(width);
    // The frame is drawn in the port's colour, not the fill colour. The forgetState above makes
    // sure it is written again if a fill came first.
    putColor(&color);
    put("Sz \n");
  } else if (fill) {
    putColor(fill);
    put("fill\n");
  }
}

// A PostScript clip can only shrink, so a new clip zone requires going back to the saved state
// first. The zone is cut to the port's own, and null restores the whole port. Must not be called
// inside another gsave section, because the grestore would close that one instead. While
// makeEPSFile is set, clipZone stays unchanged too.
void oPostScriptPort::clipToZone(const oZone* z) {
  if (PSDoc().makeEPSFile) return;
  if (!z) {
    clipZone = portZone;
  } else {
    clipZone.left = std::max(z->left, portZone.left);
    clipZone.top = std::max(z->top, portZone.top);
    clipZone.right = std::min(z->right, portZone.right);
    clipZone.bottom = std::min(z->bottom, portZone.bottom);
  }
  put(" grestore gsave ");
  putPoint(clipZone.left, clipZone.top);
  put(" moveto ");
  putPoint(clipZone.right, clipZone.top);
  put(" lineto ");
  putPoint(clipZone.right, clipZone.bottom);
  put(" lineto ");
  // After the last corner, clip leaves its path current, so the newpath that follows is needed to
  // keep these edges out of the next path.
  putPoint(clipZone.left, clipZone.bottom);
  put(" lineto clip newpath \n");
  // The restored state is the one saved after the prolog.
  curLineStyle = 0;
  curLineWidth = -1;
  curColor = oBlack;
  colorKnown_ = true;
}

// ---- text ----

void oPostScriptPort::putPSString(const char* text) {
  if (!*text) return;
  put("[");
  for (const char* p = text; *p; ++p) {
    // The signed value matters for the index formula below: bytes from 128 up become -128 to -1.
    const int32_t ch = static_cast<signed char>(*p);
    // Indexes appleGlyphNames. 'A' is 65 and gives 36, the entry "A". Byte 128 is -128 here, and
    // -158 wraps to 98, "Adieresis". The second modulo is needed because the C++ remainder of a
    // negative number is not positive.
    const int32_t k = (ch >= 32 && ch <= 126) ? ch - 29 : (((ch - 30) % 256) + 256) % 256;
    put("/");
    put(appleGlyphNames[k]);
  }
  put("] gs\n");
}

void oPostScriptPort::drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v,
                                       const oColor* c, uint8_t) {
  putColor(c ? c : &color);
  oPSDocState& d = PSDoc();
  if (!d.Tdef) {
    // Tz expects the position, font name, bold, italic, underline and size on the stack in that
    // order. It uses up the last five, and the position left below them feeds its final moveto.
    // Italic is a slant of a quarter of the size.
    put("/Tz {/fsize exch def /funder exch 0 ne def /fital exch fsize mul 4 div def /fbold exch 0 ne def\n");
    oTakeABreath();
    put("/fmat [ fsize 0 fital fsize ");
    // With y growing downward, glyphs would stand upside down, so the vertical scale of the font
    // matrix is negated.
    if (!flipped) put("neg ");
    put("0 0 ] def findfont fmat makefont setfont moveto} bind def\n");
    put("/tz {funder {currentpoint 0 fsize 12 div rmoveto 2 index stringwidth rlineto fsize 24 div "
        "setlinewidth stroke moveto} if\n");
    // Bold shows the string twice, the first copy shifted right by 1/24 of the size, then returns
    // to the start for the second.
    put("fbold {currentpoint fsize 24 div 0 rmoveto 2 index show moveto} if show} bind def\n");
    d.Tdef = 1;
  }
  std::string name;
  int32_t size = 12;
  uint8_t bold = 0, italic = 0, underline = 0;
  char mapping = 'm';
  oGetPostScriptName(font, &name, &size, &bold, &italic, &underline, &mapping);
  // The size in device units, rounded to nearest by the added 8. With sixteenPoints = 90 and size
  // 11, (990 + 8) / 16 gives 62 for an exact 61.875.
  const int16_t deviceSize = static_cast<int16_t>((sixteenPoints * size + 8) / 16);
  // Must come before the Tz line, because Tz takes these two numbers from below its own arguments.
  putPoint(h, v);
  // Only the first six characters are compared, so style suffixes after the family name still
  // match.
  const bool symbol = name.compare(0, 6, "Symbol") == 0 || name.compare(0, 6, "Qurfet") == 0;
  stream->putFLine("/%s %d %d %d %d Tz", name.c_str(), bold, italic, 0, deviceSize);
  if (symbol) {
    put("[");
    for (const char* p = text; *p; ++p) {
      const uint8_t b = static_cast<uint8_t>(*p);
      if (const char* glyph = SymbolGlyphName(b)) {
        put("/");
        put(glyph);
      } else {
        // A code without a glyph name is shown as a one-character string of the font.
        put("] gs\n(");
        // The array is closed before the string and opened again after it, so the closing bracket
        // after the loop always has a partner. 'a' followed by byte 160 gives [/alpha] gs (\240)
        // show [] gs, where the empty array shows nothing.
        put(PSEscape(b).c_str());
        put(") show [");
      }
    }
    put("] gs\n");
    stream->putFLine("%%%%US: %s %d %d %d %c", name.c_str(), size, deviceSize, font, mapping);
  } else if (mapping == 'm') {
    putPSString(text);
  } else {
    put("(");
    // Here the bytes go out as a string, so the font's own encoding picks the glyphs instead of
    // the name table.
    for (const char* p = text; *p; ++p) put(PSEscape(static_cast<uint8_t>(*p)).c_str());
    put(") tz \n");
    stream->putFLine("%%%%CF: %s %d %d %d %c", name.c_str(), size, deviceSize, font, mapping);
  }
  // A font's underline style draws no line on the screen or in a PDF (cairo shows the face
  // alone), so none is drawn here either: a comment in a style that carries it (Small Print)
  // prints as it looks, not underlined word by word.
  (void)underline;
}

void oPostScriptPort::drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                                        uint8_t mode, int32_t angle) {
  // Whole turns, zero included, need no change of coordinates.
  if (angle % 36000 == 0) {
    drawDeluxeString(text, font, h, v, c, mode);
    return;
  }
  // Turned about (h, v): counter-clockwise on the page for a positive angle.
  put("gsave ");
  putPoint(h, v);
  put("translate ");
  // rotate turns from the x axis towards the y axis, so with y growing downward the sign is
  // reversed. An angle of 4500 is written as 45 when flipped and as -45 otherwise.
  stream->putF("%s rotate ", Real((flipped ? angle : -angle) / 100.0).c_str());
  putPoint(h, v);
  // Negates both numbers, which moves the origin back. drawDeluxeString can then write the
  // ordinary position and the text starts at (h, v).
  put("neg exch neg exch translate\n");
  drawDeluxeString(text, font, h, v, c, mode);
  put("grestore\n");
  forgetState();
}

// ---- images ----

void oPostScriptPort::blit(const oZone* z, oPixMap* pm, const oColor* fore, const oColor* back) {
  if (!pm || pm->portWidth <= 0 || pm->portHeight <= 0) return;
  // The background has to be painted first, since a mask paints only its set pixels and lets it
  // show through the others.
  if (back) paintZone(z, back);
  const bool mask = pm->layout == 0;
  if (mask) putColor(fore ? fore : &color);
  const int32_t w = pm->portWidth, h = pm->portHeight;
  // Hex digits per row. A mask packs eight pixels into a byte and pads the row: w = 10 takes 2
  // bytes, so 4 digits. A colour pixel takes three bytes, so 6 digits.
  const int32_t rowchars = mask ? ((w + 7) / 8) * 2 : w * 6;
  std::unique_ptr<char[]> data(new char[static_cast<size_t>(pm->psDataSize()) + 1]);
  pm->savePSData(data.get(), 0);
  // The rows are read from the document itself, one string per row: no string grows past
  // the interpreter's limit whatever the image's size.
  stream->putFLine("/pxrow %d string def", rowchars / 2);
  stream->putFLine("%d %d", w, h);
  put(mask ? "true " : "8 ");
  // The matrix that maps pixels onto z is written out and inverted by the interpreter, because the
  // image operators want the mapping from user space to pixels. A flipped page uses -h so that the
  // first row still lies at the top. The divisions are left to the interpreter, which avoids
  // integer truncation here.
  stream->putFLine("[%d %d div 0 0 %d %d div %d %d] 6 array invertmatrix", z->right - z->left, w,
                   z->bottom - z->top, flipped ? -h : h, z->left, flipped ? portHeight - z->top : z->top);
  // The procedure reads the text that follows the image operator, and readhexstring skips the line
  // ends between rows.
  put("{currentfile pxrow readhexstring pop}\n");
  put(mask ? " imagemask\n" : " false 3 colorimage\n");
  // Nothing else may be written between the image operator and the last row. The interpreter takes
  // exactly h rows of data, and a missing row would make it read the following commands as pixels.
  for (int32_t row = 0; row < h; ++row) {
    stream->putText(data.get() + static_cast<size_t>(row) * static_cast<size_t>(rowchars), rowchars);
    stream->putChar('\n');
    oTakeABreath();
  }
}

void oPostScriptPort::savePix(int32_t, int32_t, oPixMap*) {
  _oAssertionFailure(__FILE__, __LINE__, "oPostScriptPort::savePix");
}

void oPostScriptPort::restorePix(int32_t h, int32_t v, oPixMap* pm) {
  if (!pm) return;
  oZone z = pm->portZone;
  z.left += h;
  z.right += h;
  z.top += v;
  z.bottom += v;
  blit(&z, pm, &color, &backColor);
}

void oPostScriptPort::restoreStretch(const oZone* z, oPixMap* pm, oStretchMode) {
  blit(z, pm, &color, &backColor);
}

void oPostScriptPort::restoreColorize(int32_t h, int32_t v, oPixMap* pm, const oColor* fore,
                                      const oColor* back) {
  if (!pm) return;
  // Each pixel becomes a square of onePoint units, whatever the resolution of the pixmap.
  const oZone z{h, v, h + pm->portWidth * onePoint, v + pm->portHeight * onePoint, 0, 0};
  blit(&z, pm, fore, back);
}

void oPostScriptPort::drawImage(int32_t image, const oZone* z, const oColor* fore, const oColor* back,
                                uint8_t) {
  if (image == 0) {
    _oAssertionFailure(__FILE__, __LINE__, "PS::drawImage");
    return;
  }
  int32_t w = 0, h = 0;
  if (!oGetImageSize(image, &w, &h) || w <= 0 || h <= 0) return;
  // The image is first drawn at its own pixel size, in black on white. Scaling to z and the
  // requested colours are left to blit.
  oZone pz{0, 0, w, h, 0, 0};
  std::unique_ptr<oPixMap> pm(oNewPixMap(&pz, sixteenPoints, image > 8191 ? 0x36C : 0));
  if (!pm) return;
  pm->drawImage(image, &pm->portZone, &oBlack, &oWhite, 0);
  blit(z, pm.get(), fore, back);
}

void oPostScriptPort::stretchImage(int32_t image, const oZone* z) {
  if (image == 0) {
    _oAssertionFailure(__FILE__, __LINE__, "oPostScriptPort::stretchImage");
    return;
  }
  drawImage(image, z, &color, &backColor, 0);
}

// ---- integral signs and horns ----

namespace {
// Half an integral sign's outline in units of q / 32: a, b, x side, y side.
const int32_t inttab[9][4] = {{16, -32, 1, -1}, {52, -32, 1, -1}, {16, 8, 1, -1},
                              {16, -28, 1, -1}, {-8, -28, 1, -1}, {0, 0, 1, -1},
                              {0, 0, 1, 0},     {0, 0, 1, 1},     {0, 32, -1, 1}};
}  // namespace

// The outline has 18 points: 0 to 8 come from the table, 9 to 17 are the same entries negated.
// Both the values and the rounding term change sign, so the halves mirror each other about the
// middle. Indices wrap, so 18 is the start point again.
void oPostScriptPort::putintpnt(int32_t i) {
  const int32_t j = i % 18;
  int32_t a, b, xs, ys;
  if (j <= 8) {
    a = inttab[j][0]; b = inttab[j][1]; xs = inttab[j][2]; ys = inttab[j][3];
  } else {
    a = -inttab[j - 9][0]; b = -inttab[j - 9][1]; xs = -inttab[j - 9][2]; ys = -inttab[j - 9][3];
  }
  const int32_t q = intquadsize_;
  // Points on the positive side are pushed out by the thickness, the others are not, which
  // separates the two edges of the stem.
  const int32_t x = xs < 0 ? (a * q - 16) / 32 : (a * q + 16) / 32 + intthickness_;
  int32_t y;
  if (ys < 0)
    y = (b * q - 16) / 32;
  else if (ys == 0)
    y = intstretch_ / 2;
  else
    y = (b * q + 16) / 32 + intstretch_;
  putPoint(x + intoffset_.h, y + intoffset_.v);
}

void oPostScriptPort::oneIntegral(const oZone* z, int32_t thickness) {
  putColor(&color);
  const int32_t W = z->right - z->left, H = z->bottom - z->top;
  const int32_t q = (W - thickness) / 2;
  intquadsize_ = q;
  // Takes up the odd unit: W = 20 and a thickness of 3 give q = 8 and a stem of 4, so that 2 * q
  // plus the stem is exactly W.
  intthickness_ = W - 2 * q;
  intstretch_ = H - 2 * q;
  // For a zone at (0, 0), 20 wide and 60 high with thickness 4, q is 8, the stretch 44 and the
  // offset (8, 8). Point 0 then lands at (16, 0) on the top edge and point 9 at (4, 60) on the
  // bottom edge.
  intoffset_ = oPoint{z->left + q, z->top + q};
  putintpnt(0);
  put("moveto\n");
  // Six Bezier segments of three points each; the last one ends at index 18, which closes the
  // outline.
  for (int32_t k = 3; k <= 18; k += 3) {
    putintpnt(k - 2);
    putintpnt(k - 1);
    putintpnt(k);
    put("curveto\n");
  }
  put("fill\n");
}

void oPostScriptPort::integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags,
                                   int32_t thickness, int32_t) {
  for (int32_t i = 0; i < count; ++i) {
    oZone one = *z;
    one.left += i * step;
    one.right += i * step;
    oneIntegral(&one, thickness);
  }
  // Bit 1 or bit 2 asks for the loop around the signs, and bit 2 also adds an arrowhead. With
  // neither set, the signs are all there is.
  if ((flags & 3) == 0) return;
  putNumber(thickness);
  put("6 div setlinewidth\n");
  // The width above was set without putLineWidth, so the remembered one no longer holds.
  curLineWidth = -1;
  putPoint(z->left, z->top);
  putPoint(z->right + (count - 1) * step, z->bottom);
  // Replaces the two vertical values by their middle. Together with the width written next, this
  // makes a loop as high as one sign is wide, centred on the signs. A zone of 20 by 60 at the
  // origin with step 12 and count 3 gives LE = 0, RI = 44, TO = 20 and BO = 40.
  put("3 2 roll add .5 mul\n");
  putNumber(z->right - z->left);
  put("\n2 div 2 copy sub /TO exch def add /BO exch def /RI exch def /LE exch def\n");
  put("newpath LE TO BO add 2 div moveto LE TO LE RI add 2 div TO 2 copy curveto\n");
  put("RI TO RI TO BO add 2 div 2 copy curveto\n");
  put("RI BO RI LE add 2 div BO 2 copy curveto\n");
  put("LE BO LE BO TO add 2 div 2 copy curveto stroke\n");
  if (flags & 2) {
    putNumber(step);
    // The arms of the arrowhead are drawn towards larger y, so HE is negated on a flipped page and
    // the tip points up the page in both cases. With bit 1 set the tip sits on the right side of
    // the loop, otherwise on the left.
    if (flipped) put(" neg ");
    put("6 div /HE exch def\n");
    put((flags & 1) ? "RI " : "LE ");
    put("TO BO add 2 div moveto HE neg HE rmoveto HE HE neg rlineto HE HE rlineto stroke\n");
  }
}

void oPostScriptPort::paintHorn(const oZone* z, int32_t t, int32_t o, uint8_t lying) {
  putColor(&color);
  oPSDocState& d = PSDoc();
  if (!d.Hdef) {
    // The macro takes the points from the top of the stack, so it starts at p[4], curves to p[3]
    // with p[2] as control point, then to p[1] with p[0] as control point, and fill closes the
    // thick end.
    put("/H {newpath moveto 2 copy curveto 2 copy curveto fill} bind def\n");
    d.Hdef = 1;
  }
  const int32_t L = z->left, T = z->top, R = z->right, B = z->bottom;
  // Separates the values 1 to 4: 1 sets neither, 2 only two, 3 both, and 4 only three, since its
  // bit 2 is clear.
  const bool two = (o & 2) != 0, three = o >= 3;
  oPoint p[5];
  if (!lying) {
    // p[3] is the tip, and p[1] and p[4] lie t apart at the thick end. For o = 1 the horn tapers
    // from the bottom right to a tip at the top left.
    if (!two && !three)
      p[0] = {R, T}, p[1] = {R, B}, p[2] = {R - t, T}, p[3] = {L, T}, p[4] = {R - t, B};
    else if (two && !three)
      p[0] = {R, B}, p[1] = {R, T}, p[2] = {R - t, B}, p[3] = {L, B}, p[4] = {R - t, T};
    else if (two)
      p[0] = {L, B}, p[1] = {L, T}, p[2] = {L + t, B}, p[3] = {R, B}, p[4] = {L + t, T};
    else
      p[0] = {L, T}, p[1] = {L, B}, p[2] = {L + t, T}, p[3] = {R, T}, p[4] = {L + t, B};
  } else {
    // The lying forms measure the thickness vertically. For o = 1 the thick end runs from B - t to
    // B on the right edge, with the tip at the top left.
    if (!two && !three)
      p[0] = {L, B}, p[1] = {R, B}, p[2] = {L, B - t}, p[3] = {L, T}, p[4] = {R, B - t};
    else if (two && !three)
      p[0] = {R, B}, p[1] = {L, B}, p[2] = {R, B - t}, p[3] = {R, T}, p[4] = {L, B - t};
    else if (two)
      p[0] = {R, T}, p[1] = {L, T}, p[2] = {R, T + t}, p[3] = {R, B}, p[4] = {L, T + t};
    else
      p[0] = {L, T}, p[1] = {R, T}, p[2] = {L, T + t}, p[3] = {L, B}, p[4] = {R, T + t};
  }
  for (const oPoint& pt : p) putPoint(pt.h, pt.v);
  put("H\n");
}

// ---- the print stream ----

EmbedStream::EmbedStream(Sink sink) : oOMemoryStream(1024), sink_(std::move(sink)) {}

// Passes on the buffered text and rewinds, so earlier positions in the buffer are meaningless
// afterwards. The sink gets a pointer into the buffer and has to use or copy the bytes before it
// returns.
void EmbedStream::bufferFull(int32_t needed) {
  const int32_t used = static_cast<int32_t>(position - buffer);
  if (used > 0) sink_(buffer, used);
  position = buffer;
  // A request for 3000 bytes replaces the 1024-byte block by one of 4024. Nothing is copied,
  // because the old contents have already gone to the sink. buffer, position, limit and capacity_
  // must change together, or later size checks would go by the old block.
  if (capacity_ < needed) {
    const int32_t grown = needed + 1024;
    char* block = static_cast<char*>(oAllocMem(static_cast<size_t>(grown)));
    _oDisposeMem(buffer);
    buffer = position = block;
    limit = block + grown;
    capacity_ = grown;
  }
}

// The sink is not called for an empty buffer, and the rewind means that a second close passes
// nothing on twice.
void EmbedStream::close() {
  const int32_t used = static_cast<int32_t>(position - buffer);
  if (used > 0) sink_(buffer, used);
  position = buffer;
}

// ---- glyph names ----

const char* const appleGlyphNames[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar",
    "percent", "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma",
    "hyphen", "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B",
    "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
    "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis",
    "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis",
    "ntilde", "oacute", "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave",
    "ucircumflex", "udieresis", "dagger", "degree", "cent", "sterling", "section", "bullet",
    "paragraph", "germandbls", "registered", "copyright", "trademark", "acute", "dieresis",
    "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu",
    "partialdiff", "summation", "product", "pi", "integral", "ordfeminine", "ordmasculine",
    "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace",
    "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright",
    "quoteleft", "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction",
    "currency", "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered",
    "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute",
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute",
    "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex",
    "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",
    "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior",
    "threesuperior", "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve",
    "Idotaccent", "Scedilla", "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};

namespace {
// Glyph names indexed directly by character code. Entries that the constructor does not fill stay
// null, which drawDeluxeString takes as the sign to show the byte as a string.
struct SymbolNames {
  const char* names[256] = {};
  SymbolNames() {
    const char* low[] = {"space", "exclam", "universal", "numbersign", "existential", "percent",
                         "ampersand", "suchthat", "parenleft", "parenright", "asteriskmath", "plus",
                         "comma", "minus", "period", "slash", "zero", "one", "two", "three", "four",
                         "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
                         "equal", "greater", "question", "congruent", "Alpha", "Beta", "Chi",
                         "Delta", "Epsilon", "Phi", "Gamma", "Eta", "Iota", "theta1", "Kappa",
                         "Lambda", "Mu", "Nu", "Omicron", "Pi", "Theta", "Rho", "Sigma", "Tau",
                         "Upsilon", "sigma1", "Omega", "Xi", "Psi", "Zeta", "bracketleft",
                         "therefore", "bracketright", "perpendicular", "underscore", "radicalex",
                         "alpha", "beta", "chi", "delta", "epsilon", "phi", "gamma", "eta", "iota",
                         "phi1", "kappa", "lambda", "mu", "nu", "omicron", "pi", "theta", "rho",
                         "sigma", "tau", "upsilon", "omega1", "omega", "xi", "psi", "zeta",
                         "braceleft", "bar", "braceright", "similar"};
    // Covers codes 32 to 126. The names are placed by position, so leaving one out would shift all
    // that follow; 'A' is code 65 and takes low[33], "Alpha".
    for (int i = 0; i < 95; ++i) names[32 + i] = low[i];
    const char* high[] = {
        "Upsilon1", "minute", "lessequal", "fraction", "infinity", "florin", "club", "diamond",
        "heart", "spade", "arrowboth", "arrowleft", "arrowup", "arrowright", "arrowdown", "degree",
        "plusminus", "second", "greaterequal", "multiply", "proportional", "partialdiff", "bullet",
        "divide", "notequal", "equivalence", "approxequal", "ellipsis", "arrowvertex",
        "arrowhorizex", "carriagereturn", "aleph", "Ifraktur", "Rfraktur", "weierstrass",
        "circlemultiply", "circleplus", "emptyset", "intersection", "union", "propersuperset",
        "reflexsuperset", "notsubset", "propersubset", "reflexsubset", "element", "notelement",
        "angle", "gradient", "registerserif", "copyrightserif", "trademarkserif", "product",
        "radical", "dotmath", "logicalnot", "logicaland", "logicalor", "arrowdblboth",
        "arrowdblleft", "arrowdblup", "arrowdblright", "arrowdbldown", "lozenge", "angleleft",
        "registersans", "copyrightsans", "trademarksans", "summation", "parenlefttp",
        "parenleftex", "parenleftbt", "bracketlefttp", "bracketleftex", "bracketleftbt",
        "bracelefttp", "braceleftmid", "braceleftbt", "braceex", nullptr, "angleright", "integral",
        "integraltp", "integralex", "integralbt", "parenrighttp", "parenrightex", "parenrightbt",
        "bracketrighttp", "bracketrightex", "bracketrightbt", "bracerighttp", "bracerightmid",
        "bracerightbt"};
    // Covers codes 161 to 254. The nullptr inside the list holds the place of code 240, which has
    // no name, and keeps "angleright" at 241.
    for (int i = 0; i < 94; ++i) names[161 + i] = high[i];
  }
};
const SymbolNames kSymbolNames;
}  // namespace

// A uint8_t cannot exceed the 256 entries, so no range check is needed, but callers must handle a
// null result.
const char* SymbolGlyphName(uint8_t code) { return kSymbolNames.names[code]; }
