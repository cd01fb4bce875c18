// The PostScript port: a drawing port that writes everything drawn on it as compact PostScript
// text to an output stream. Its header and prolog make an EPS document whose matrix maps the
// port's device units to points; each drawing operation defines the few macros it uses the
// first time it needs them, and the port keeps the colour, line width and dash it last wrote so
// that runs of drawing in one state write it once. Numbers are written in the C locale.
//
// The page of a print job, a graph's EPS and a picture's PostScript are all documents of this
// port. One document is written at a time: the macro flags, the pen's segment count and the
// document-font list (platform/ps_fonts.h) are process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/output_streams.h"
#include "typeset/graph_port.h"

class oPixMap;

// State shared by every PostScript document of the process.
struct oPSDocState {
  // Set when a group of macros has been written into the current document.
  uint8_t Hdef = 0, TUdef = 0, TSdef = 0, Tdef = 0, Rdef = 0, Ldef = 0, LWdef = 0, LSdef = 0,
          Cdef = 0, Gdef = 0;
  int32_t totalsegs = 0;  // segments of the path being stroked; 0 outside a line
  // Set by the graph export for its documents only (oEPSExportScope): while set, clipping
  // writes nothing; PSOutputType chooses the form of embedded pictures' images.
  uint8_t makeEPSFile = 0;
  int32_t PSOutputType = 0;
};
oPSDocState& PSDoc();

// makeEPSFile and PSOutputType for the time of one graph export, put back on every way out.
class oEPSExportScope {
 public:
  oEPSExportScope(uint8_t makeEPSFile, int32_t PSOutputType);
  ~oEPSExportScope();
  oEPSExportScope(const oEPSExportScope&) = delete;
  oEPSExportScope& operator=(const oEPSExportScope&) = delete;

 private:
  uint8_t make_;
  int32_t type_;
};

class oPostScriptPort : public oGraphPort {
 public:
  // Writes the header. zone: the drawing area in device units at sixteenPoints; offset moves the
  // bounding box; rotation in hundredths of a degree; flipped: y grows upward on the page (the
  // port writes height - v); qdPrologue: the header takes the caller's current point and
  // scale as its origin and units.
  oPostScriptPort(oOStream* stream, const oZone* zone, const oPoint* offset, int32_t sixteenPoints,
                  int32_t rotation, uint8_t flipped, uint8_t qdPrologue);
  // Deleting a port writes nothing: a document is ended by writeTrailer (a port that unwound
  // with an error leaves its document unfinished).
  ~oPostScriptPort() override;
  oPostScriptPort(const oPostScriptPort&) = delete;
  oPostScriptPort& operator=(const oPostScriptPort&) = delete;

  // "grestore", "%%Trailer", "restore".
  void writeTrailer();

  void drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                        uint8_t mode) override;
  void drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                         uint8_t mode, int32_t angle) override;
  // Two-byte text goes out as its glyphs' outlines, filled: the document needs no font of a
  // two-byte script.
  void drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                       uint8_t mode, int32_t angle) override;
  void startDeluxeLine(int32_t width, const oColor* c, oLineStyle style, uint8_t mode) override;
  void moveTo(int32_t h, int32_t v) override;
  void move(int32_t dh, int32_t dv) override;
  void lineTo(int32_t h, int32_t v) override;
  void line(int32_t dh, int32_t dv) override;
  void dotAt(int32_t h, int32_t v) override;
  void arct(int32_t ha, int32_t va, int32_t hb, int32_t vb, int32_t r) override;
  void endLine() override;
  void paintZone(const oZone* z, const oColor* c) override;
  void eraseZone(const oZone* z) override;
  void eraseArea(void* area) override;
  void paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                    int32_t frameWidth, int32_t flags) override;
  void frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                 uint8_t mode) override;
  void paintCircle(const oZone* z) override;
  void integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness,
                    int32_t angle) override;
  void paintHorn(const oZone* z, int32_t thickness, int32_t quadrant, uint8_t lying) override;
  void savePix(int32_t h, int32_t v, oPixMap* pm) override;
  void restorePix(int32_t h, int32_t v, oPixMap* pm) override;
  void restoreStretch(const oZone* z, oPixMap* pm, oStretchMode m) override;
  void restoreColorize(int32_t h, int32_t v, oPixMap* pm, const oColor* fore,
                       const oColor* back) override;
  void drawImage(int32_t image, const oZone* z, const oColor* fore, const oColor* back,
                 uint8_t mode) override;
  void stretchImage(int32_t image, const oZone* z) override;
  void clipToZone(const oZone* z) override;
  void setColors(const oColor* fore, const oColor* back) override;
  void setPort() override {}
  void unsetPort() override {}

  // The writers every operation uses.
  void putPoint(int32_t h, int32_t v);
  void putColor(const oColor* k);
  void putLineWidth(int32_t w);
  void putLineStyle(int32_t s);
  // A Mac Roman string as an array of glyph names shown with glyphshow.
  void putPSString(const char* text);
  // The pixmap scaled into z: a mask painted in fore, or a colour image; z is first painted in
  // back (nothing when back is null).
  void blit(const oZone* z, oPixMap* pm, const oColor* fore, const oColor* back);

  oOStream* stream;
  int32_t rotation;
  oZone boundsPts;
  uint8_t flipped;
  uint8_t qdPrologue;
  int32_t curLineStyle = 0;
  int32_t curLineWidth = -1;
  oColor curColor = oBlack;
  oPoint curPoint{0, 0};

 private:
  void put(const char* text) { stream->putString(text); }
  void putNumber(int32_t n);
  // After a grestore the state written inside the gsave is gone: colour and width are written
  // again when next used.
  void forgetState();
  void oneIntegral(const oZone* z, int32_t thickness);
  void putintpnt(int32_t i);
  void defineMLS();
  bool colorKnown_ = true;
  // oneIntegral's outline parameters.
  int32_t intquadsize_ = 0, intthickness_ = 0, intstretch_ = 0;
  oPoint intoffset_{0, 0};
};

// A new port (object heap); see the constructor.
oPostScriptPort* oNewPostScriptPort(oOStream* stream, const oZone* zone, const oPoint* offset,
                                    int32_t sixteenPoints, int32_t rotation, uint8_t flipped,
                                    uint8_t qdPrologue);

// The memory stream of one page's PostScript in a print job: whenever its 1024-byte buffer is
// full (or a single longer write arrives) the buffered text goes to the job's sink.
class EmbedStream : public oOMemoryStream {
 public:
  using Sink = std::function<void(const char* bytes, int32_t length)>;
  explicit EmbedStream(Sink sink);
  void bufferFull(int32_t needed) override;
  // Hands over what is left.
  void close() override;

 private:
  Sink sink_;
  int32_t capacity_ = 1024;
};

// A number as %.12g in the C locale, whatever locale the toolkit installed.
std::string PSReal(double x);

// The standard Macintosh glyph names (TrueType 'post' format 1 order, 258 names).
extern const char* const appleGlyphNames[258];
// The glyph name of a code of the Symbol encoding; null where the code has none.
const char* SymbolGlyphName(uint8_t code);
// A byte of a PostScript string: printable ASCII as itself ("(", ")" and backslash escaped),
// every other byte as a backslash and three octal digits.
std::string PSEscape(uint8_t c);
