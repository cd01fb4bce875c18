// The PostScript port's text for each drawing operation, the document-font list and the
// PostScript names of the standard faces, and whole documents rendered by Ghostscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/resources.h"
#include "core/errors.h"
#include "output/eps_preview.h"
#include "output/postscript_port.h"
#include "picture_support.h"
#include "platform/fonts.h"
#include "platform/pixmap.h"
#include "platform/ps_fonts.h"
#include "test_fonts_env.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"

namespace {

// Collects what a port writes, line feeds as they are.
class TextStream : public oOStream {
 public:
  std::string text;
  void putText(const char* t, int32_t n) override {
    // A count of zero or less writes nothing; cast to size_t, a negative one would become a huge
    // length.
    if (n > 0) text.append(t, static_cast<size_t>(n));
  }
  // What was written since the last take.
  std::string take() {
    // The text itself is kept whole and only the mark moves on, so a test can check piece by piece
    // and still write the complete document to a file from text.
    std::string s = text.substr(mark_);
    mark_ = text.size();
    return s;
  }

 private:
  size_t mark_ = 0;
};

int32_t FontOf(int16_t family, int16_t size, uint8_t style = 0) {
  oFontID id{family, size, style};
  return oGetFontIndex(&id, size);
}

// Counts matches that do not overlap. The string looked for must not be empty, as the search would
// then find it at the same place without end.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

class PostScriptPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static is initialised once, so the resources are loaded for the first test and shared by
    // those after it.
    static const bool resources = [] {
      mInitResources();
      return true;
    }();
    (void)resources;
    // The font list and the document state are global and go into the header; without the reset,
    // fonts from one test would turn up in the next one's header.
    opsResetDocFonts();
    PSDoc().makeEPSFile = 0;
    oResetAssertionLog();
  }
  // A port over {0, 0, w, h} at sixteen points sp; its header is taken off the stream.
  std::unique_ptr<oPostScriptPort> Port(int32_t w = 200, int32_t h = 100, int32_t sp = 16, uint8_t flipped = 1,
                                        int32_t rotation = 0) {
    const oZone z{0, 0, w, h, 0, 0};
    // The port keeps writing to the fixture's stream, which lives longer than the ports made in
    // the test bodies. The constructor has written the header by the time it returns, so the take
    // below gets it whole, and the first take in a test starts behind it.
    std::unique_ptr<oPostScriptPort> p(oNewPostScriptPort(&out, &z, nullptr, sp, rotation, flipped, 0));
    header = out.take();
    return p;
  }
  TextStream out;
  std::string header;
};

TEST_F(PostScriptPortTest, AnEmptyDocumentIsTheHeaderAndTheTrailer) {
  auto port = Port(200, 100);
  port->writeTrailer();
  std::string all = header + out.take();
  // The creation date is the clock's: everything else is fixed.
  const size_t date = all.find("%%CreationDate:");
  ASSERT_NE(date, std::string::npos);
  // Removes the whole line with its line feed, so the expected text simply goes on with the line
  // after it.
  all.erase(date, all.find('\n', date) + 1 - date);
  EXPECT_EQ(all,
            "%!PS-Adobe-2.0 EPSF-1.2\n"
            "%%Creator: Quantora 3.0.0\n"
            "%%Title:Quantora Printing\n"
            "%%Pages 0\n"
            "%%DocumentFonts: \n"
            "%%DocumentNeededFonts: \n"
            "%%BoundingBox: 0 0 200 100 \n"
            "%%EndComments\n"
            "save\n"
            "2 setlinecap 0 setlinejoin  2 setmiterlimit\n"
            "6 array currentmatrix aload pop pop pop abs exch abs add exch abs add exch abs add 2 exch div "
            "/onepx exch def\n"
            "[ 1 0 0 1 0 0 ] concat\n"
            "%%EndProlog\n"
            "gsave\n"
            "/bdef {bind def} bind def\n"
            "/gs {{glyphshow} forall} bdef\n"
            "/Sz /stroke load def \n"
            "/Mz {currentlinewidth .5 mul  sub  exch currentlinewidth .5 mul add exch moveto} bind def \n"
            "/Lz {currentlinewidth .5 mul  sub  exch currentlinewidth .5 mul add exch lineto} bind def \n"
            "grestore\n%%Trailer\nrestore\n");
}

TEST_F(PostScriptPortTest, MatrixAndBoundingBoxFollowResolutionAndRotation) {
  struct Case {
    int32_t w, h, sp, rotation;
    const char* matrix;
    const char* box;
  };
  // The scale is 16 / sp: 16 / 267 = 0.0599..., which brings 267 units back to 16 points. For
  // -9000 the matrix sends (x, y) to (50 - y, x), so the corner (100, 50) lands on (0, 100) and
  // the box turns from 100 by 50 into 50 by 100.
  const Case cases[] = {
      {100, 50, 16, 0, "[ 1 0 0 1 0 0 ] concat", "0 0 100 50 "},
      {267, 267, 267, 0, "[ 0.059925093633 0 0 0.059925093633 0 0 ] concat", "0 0 16 16 "},
      {100, 50, 16, -9000, "[ 0 1 -1 0 50 0 ] concat", "0 0 50 100 "},
      {100, 50, 16, 9000, "[ 0 -1 1 0 0 100 ] concat", "0 0 50 100 "},
      {5, 3, 32, 0, "[ 0.5 0 0 0.5 0 0 ] concat", "0 0 2 2 "},  // 2.5 and 1.5: ties to even
  };
  for (const Case& c : cases) {
    // Not flipped, so that the rotation is taken as given.
    auto port = Port(c.w, c.h, c.sp, 0, c.rotation);
    // The line feed is part of what is looked for, so a matrix or box with more text behind it
    // does not pass.
    EXPECT_NE(header.find(std::string(c.matrix) + "\n"), std::string::npos) << c.matrix << "\n" << header;
    EXPECT_NE(header.find(std::string("%%BoundingBox: ") + c.box + "\n"), std::string::npos) << c.box;
  }
}

TEST_F(PostScriptPortTest, DocumentFontsAreListedOnceNewestFirst) {
  const int32_t times = FontOf(TimesID, 12), times14 = FontOf(TimesID, 14), bold = FontOf(TimesID, 12, kStyleBold);
  opsIncludeDocFont(times);
  opsIncludeDocFont(times);    // the same index
  opsIncludeDocFont(times14);  // another index of the same face
  opsIncludeDocFont(bold);
  // Four calls leave two entries, as the list goes by face: the repeated index and the other size
  // of Times-Roman add nothing.
  ASSERT_EQ(opsDocFonts().size(), 2u);
  auto port = Port();
  EXPECT_NE(header.find("%%DocumentFonts:  Times-Bold Times-Roman\n"), std::string::npos) << header;
  EXPECT_NE(header.find("%%DocumentNeededFonts:  Times-Bold Times-Roman\n"), std::string::npos);
  // A second document defines every macro again.
  const oZone one{0, 0, 1, 1, 0, 0};
  // The first port has to write its gray macro before the second is made; otherwise finding the
  // macro in the second document would not show that it was defined again.
  port->paintZone(&one, &oGray);
  EXPECT_NE(out.take().find("/Gz "), std::string::npos);
  auto second = Port();
  EXPECT_NE(header.find("/bdef "), std::string::npos);
  const oZone z{0, 0, 1, 1, 0, 0};
  second->paintZone(&z, &oGray);
  EXPECT_NE(out.take().find("/Gz "), std::string::npos);
}

TEST_F(PostScriptPortTest, PostScriptNamesOfTheStandardFaces) {
  struct Case {
    int16_t family;
    uint8_t style;
    const char* name;
    char mapping;
  };
  const Case cases[] = {{TimesID, kStyleBold, "Times-Bold", 'm'},        {TimesID, 0, "Times-Roman", 'm'},
                        {HelveticaID, kStyleItalic, "Helvetica-Oblique", 'm'}, {CourierID, 0, "Courier", 'm'},
                        {Metrics.style.oSymbolID, 0, "Symbol", 's'},             {mSystemID, 0, "DejaVuSans", 'm'}};
  for (const Case& c : cases) {
    std::string name;
    int32_t size = 0;
    // Set to 9 beforehand, so a flag the function leaves alone spoils the zero sum below.
    uint8_t b = 9, i = 9, u = 9;
    char mapping = '?';
    // Bold and italic come back as zero when the named face already has them: Times-Bold needs no
    // thickening on top. The mapping letter is 's' for the Symbol face and 'm' for the others
    // here.
    oGetPostScriptName(FontOf(c.family, 10, c.style), &name, &size, &b, &i, &u, &mapping);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(mapping, c.mapping) << c.name;
    EXPECT_EQ(size, 10);
    EXPECT_EQ(b + i + u, 0) << c.name << ": the face carries its style";
  }
  EXPECT_EQ(oGetFontMapping("Symbol"), 's');
  EXPECT_EQ(oGetFontMapping("Times"), 'm');
}

TEST_F(PostScriptPortTest, ColoursWidthsAndStylesAreWrittenWhenTheyChange) {
  auto port = Port();
  const oZone z{10, 20, 30, 40, 0, 0};
  port->paintZone(&z, &oRed);
  port->paintZone(&z, &oRed);
  const std::string two = out.take();
  // Two zones in the same red need one colour word, since the port remembers the last colour it
  // wrote.
  EXPECT_EQ(Count(two, "255 0 0 Cz "), 1u);
  // A macro is defined just before its first use, hence at position 0. On the stack r g b, the
  // first roll gives g b r and r is divided; the second gives r g b and b is divided; an exch on
  // either side of the last division does g and restores the order.
  EXPECT_EQ(two.find("\n/Cz { 3 2 roll 255 div 3 1 roll 255 div exch 255 div exch setrgbcolor} bind def\n"), 0u);
  EXPECT_NE(two.find("10 80 moveto\n"), std::string::npos);  // flipped: 100 - 20
  // Equal red, green and blue are written as one number through Gz, whose definition comes with
  // this first use.
  const oColor grey{128, 128, 128, 255};
  port->paintZone(&z, &grey);
  EXPECT_EQ(out.take().substr(0, 44), "\n/Gz {255 div setgray} bind def\n128 Gz 10 80");
  // Width and dash words only when they change; sparse lines write no dash word.
  port->startDeluxeLine(3, &grey, kLineDashed, 1);
  port->endLine();
  // The line has the grey of the zone painted before it, so no colour word appears; the width and
  // the dashes are new and bring their macros along.
  EXPECT_EQ(out.take(),
            "/Lw {onepx sub setlinewidth} bind def\n3 Lw /Ls { [] 0 setdash} bind def\n"
            "/Ldt { [1 3] 0 setdash} bind def /Lds { [6] 0 setdash} bind def\n Lds  Sz \n");
  port->startDeluxeLine(3, &grey, kLineSparse, 1);
  port->endLine();
  EXPECT_EQ(out.take(), " Sz \n");
  // A clip restores the prolog's state: the width is written again.
  const oZone big{-50, -50, 500, 500, 0, 0};
  port->clipToZone(&big);
  // The zone reaches beyond the port on all sides and is cut down to its 200 by 100 before it
  // becomes the clip path.
  EXPECT_EQ(out.take(), " grestore gsave 0 100  moveto 200 100  lineto 200 0  lineto 0 0  lineto clip newpath \n");
  port->startDeluxeLine(3, &oBlack, kLineSparse, 1);
  // Black needs no colour word here: the grestore brought back the prolog's state, in which black
  // is the current colour.
  EXPECT_EQ(out.take(), "3 Lw ");
  port->endLine();
  out.take();
  {
    // While this object lives, clipping writes nothing and leaves the clip zone as it was, and its
    // end sets makeEPSFile back to 0. The inner block is there to end it before that check.
    oEPSExportScope eps(1, 1);
    port->clipToZone(&z);
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(port->clipZone.right, 200);
  }
  EXPECT_EQ(PSDoc().makeEPSFile, 0);
}

TEST_F(PostScriptPortTest, ADotOrAFilledFrameForgetsTheColourItWroteInside) {
  auto port = Port();
  port->setColors(&oBlue, nullptr);
  port->dotAt(50, 50);
  const std::string dot = out.take();
  EXPECT_EQ(dot.substr(0, 6), "gsave\n");
  EXPECT_NE(dot.find("0 0 255 Cz "), std::string::npos);
  EXPECT_NE(dot.find("Rz\ngrestore \n"), std::string::npos);
  // The grestore brought the colour before the dot back: blue is written again.
  port->startDeluxeLine(1, &oBlue, kLineSolid, 1);
  // The same blue was set before the dot, so this fails if the port still counts the colour
  // written inside the gsave as current.
  EXPECT_NE(out.take().find("0 0 255 Cz "), std::string::npos);
  port->endLine();
  const oPoint tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  port->paintPolygon(3, tri, &oRed, 1, 2, 0);
  const std::string poly = out.take();
  // Fill uses up the path, so it stands between gsave and grestore; the path is then back for the
  // stroke. The colour is written once more for the outline, as the red inside the pair no longer
  // holds.
  EXPECT_NE(poly.find("gsave 255 0 0 Cz fill\ngrestore 2 Lw 0 0 255 Cz Sz \n"), std::string::npos) << poly;
}

TEST_F(PostScriptPortTest, LongLinesAreStrokedInPiecesAndStrayMovesAreLogged) {
  auto port = Port(1000, 1000);
  port->moveTo(0, 0);
  // A move outside a started line is logged but still written, as the next check shows.
  EXPECT_NE(loggedInfo().find("PS moveTo"), std::string::npos);
  EXPECT_EQ(out.take(), "0 1000 Mz\n");
  port->startDeluxeLine(1, &oBlack, kLineSolid, 1);
  port->moveTo(0, 0);
  // One point more than fits in a piece: after 300 the path is stroked and taken up again at the
  // same point, so the line has no gap. Port height 1000 makes (300, 300) come out as 300 700.
  for (int32_t i = 1; i <= 301; ++i) port->lineTo(i, i);
  port->endLine();
  const std::string line = out.take();
  EXPECT_EQ(Count(line, "Lz\n"), 301u);
  EXPECT_NE(line.find("300 700 Lz\nSz\n300 700 Mz\n301 699 Lz\n Sz \n"), std::string::npos);
  // The stroke between the pieces ends in a bare line feed, while the closing one has a space
  // before it and is not counted, so exactly one break is found.
  EXPECT_EQ(Count(line, "Sz\n"), 1u);
}

TEST_F(PostScriptPortTest, TextFormsOfTheFonts) {
  auto port = Port(400, 100, 16, 1);
  const int32_t dejavu = FontOf(mSystemID, 12), symbol = FontOf(Metrics.style.oSymbolID, 12);
  // The byte 0x80 is written by its glyph name, Adieresis, and the bracket as parenleft, so the
  // text needs no escapes in this form.
  port->drawString("A(\x80", dejavu, 5, 50);
  const std::string first = out.take();
  EXPECT_NE(first.find("/Tz {/fsize exch def"), std::string::npos);
  EXPECT_NE(first.find("/fmat [ fsize 0 fital fsize 0 0 ] def"), std::string::npos);  // flipped: no neg
  EXPECT_NE(first.find("5 50 /DejaVuSans 0 0 0 12 Tz\n[/A/parenleft/Adieresis] gs\n"), std::string::npos) << first;
  // An empty string still moves to its point and selects the font, but shows no glyphs.
  port->drawString("", dejavu, 5, 60);
  EXPECT_EQ(out.take(), "5 40 /DejaVuSans 0 0 0 12 Tz\n");
  // Symbol: glyph names; a code without one is shown as a string of the font.
  port->drawString("a\xF0\xF2", symbol, 0, 10);
  // One string in three parts: the byte 0xF0 has no glyph name and is written as octal 360, 3 * 64
  // + 6 * 8 = 240, through show, with named glyphs on both sides. The closing comment line carries
  // the font's index.
  EXPECT_EQ(out.take(), "0 90 /Symbol 0 0 0 12 Tz\n[/alpha] gs\n(\\360) show [/integral] gs\n%%US: Symbol 12 12 " +
                            std::to_string(symbol) + " s\n");
  // A port that is not flipped stands its text up with a negated size.
  auto unflipped = Port(400, 100, 16, 0);
  unflipped->drawString("x", dejavu, 0, 0);
  EXPECT_NE(out.take().find("/fmat [ fsize 0 fital fsize neg 0 0 ] def"), std::string::npos);
}

// A face with the underline style prints as the screen and a PDF show it: its text alone, no
// line stroked under each word (comments in Small Print).
TEST_F(PostScriptPortTest, UnderlineStyleDrawsNoLine) {
  auto port = Port(400, 100, 16, 1);
  const int32_t plain = FontOf(mSystemID, 12), underlined = FontOf(mSystemID, 12, kStyleUnderline);
  port->drawString("word", plain, 5, 50);
  // Taking this text also gets the Tz macro's definition out of the way, so the second take holds
  // the word alone.
  const std::string expected = out.take();
  port->drawString("word", underlined, 5, 50);
  const std::string got = out.take();
  EXPECT_EQ(Count(got, " Sz"), 0u) << got;
  EXPECT_NE(got.find("5 50 /DejaVuSans 0 0 0 12 Tz\n[/w/o/r/d] gs\n"), std::string::npos) << got << expected;
}

TEST_F(PostScriptPortTest, ANameStartingSymbolIsASymbolFont) {
  // The hooks are global; both are kept here and put back right after the lookup, before anything
  // that can fail.
  auto saved = oFonts().postScriptName;
  auto savedStyle = oFonts().syntheticStyle;
  oFonts().postScriptName = [](const std::string&, bool, bool) { return std::string("SymbolMT"); };
  oFonts().syntheticStyle = nullptr;
  // No other test here asks for size 37, so the lookup cannot hand back a font that was entered
  // with the usual hooks.
  const int32_t font = FontOf(TimesID, 37);
  oFonts().postScriptName = saved;
  oFonts().syntheticStyle = savedStyle;
  auto port = Port();
  port->drawString("p", font, 0, 0);
  // The family is Times, yet the byte 'p' comes out as pi: the glyph names follow the PostScript
  // name, which here starts with Symbol.
  EXPECT_NE(out.take().find("[/pi] gs\n%%US: SymbolMT 37"), std::string::npos);
}

TEST_F(PostScriptPortTest, EscapesAndGlyphNames) {
  struct Case {
    uint8_t byte;
    const char* escaped;
  };
  // Printable bytes pass unchanged, brackets and the backslash get a backslash, and the rest
  // become three octal digits: 0xA5 is 165 = 2 * 64 + 4 * 8 + 5, hence 245, and 10 keeps its
  // leading zero.
  const Case cases[] = {{'a', "a"}, {'(', "\\("}, {')', "\\)"}, {'\\', "\\\\"}, {0xA5, "\\245"}, {10, "\\012"}, {127, "\\177"}};
  for (const Case& c : cases) EXPECT_EQ(PSEscape(c.byte), c.escaped) << int(c.byte);
  // The index is not the byte: 0x80 is printed as Adieresis, whose name stands at 98. The Symbol
  // names below are looked up by the byte itself.
  EXPECT_STREQ(appleGlyphNames[98], "Adieresis");
  EXPECT_STREQ(appleGlyphNames[225], "caron");
  EXPECT_STREQ(SymbolGlyphName(34), "universal");
  EXPECT_STREQ(SymbolGlyphName(65), "Alpha");
  EXPECT_STREQ(SymbolGlyphName(242), "integral");
  EXPECT_STREQ(SymbolGlyphName(254), "bracerightbt");
  // A null result stands for a code without a name; 240 is the one that the text test sees written
  // through show.
  for (int c : {0, 31, 127, 160, 240, 255}) EXPECT_EQ(SymbolGlyphName(static_cast<uint8_t>(c)), nullptr) << c;
}

TEST_F(PostScriptPortTest, ImagesAreReadRowByRowFromTheDocument) {
  auto port = Port(200, 100);
  oZone mz{0, 0, 10, 3, 0, 0};
  std::unique_ptr<oPixMap> mask(oNewPixMap(&mz, 16, 0));
  oZone cz{0, 0, 10, 2, 0, 0};
  std::unique_ptr<oPixMap> colour(oNewPixMap(&cz, 16, 0x36C));
  port->setColors(&oRed, &oWhite);
  const oZone at{20, 30, 40, 36, 0, 0};
  port->restoreStretch(&at, mask.get(), 0);
  const std::string m = out.take();
  // Ten pixels at one bit take two bytes, the length of pxrow. The zone is 20 by 6, so the scales
  // are 20 / 10 and 6 / -3, and its top left lies at 20 and 100 - 30 = 70. The matrix is inverted
  // because the operator wants the way from the page to the image.
  EXPECT_NE(m.find("255 0 0 Cz /pxrow 2 string def\n10 3\ntrue [20 10 div 0 0 6 -3 div 20 70] 6 array invertmatrix\n"
                   "{currentfile pxrow readhexstring pop}\n imagemask\n"),
            std::string::npos)
      << m;
  // One line of hex per row; the line feed that ends the imagemask line itself is taken off the
  // count.
  EXPECT_EQ(Count(m.substr(m.find("imagemask")), "\n") - 1, 3u);
  EXPECT_NE(m.find("imagemask\n0000\n"), std::string::npos);
  port->restoreStretch(&at, colour.get(), 0);
  const std::string c = out.take();
  EXPECT_EQ(c.find(" Cz "), std::string::npos);  // the colours are in the data
  // Ten white pixels of three bytes, two hex digits each, make 60 times f.
  EXPECT_NE(c.find(" false 3 colorimage\n" + std::string(60, 'f') + "\n"), std::string::npos) << c;
  // No image: nothing drawn.
  port->drawImage(0, &at, &oBlack, &oWhite, 0);
  EXPECT_EQ(out.take(), "");
  EXPECT_NE(loggedInfo().find("PS::drawImage"), std::string::npos);
}

TEST_F(PostScriptPortTest, IntegralSignsAndHorns) {
  auto port = Port(200, 100);
  const oZone z{10, 10, 30, 60, 0, 0};
  port->integralSign(&z, 25, 2, 0, 4, 0);
  const std::string two = out.take();
  // Two signs were asked for: six curves and one fill each, and no stroke, as their outlines are
  // filled shapes.
  EXPECT_EQ(Count(two, "curveto\n"), 12u);
  EXPECT_EQ(Count(two, "fill\n"), 2u);
  EXPECT_EQ(two.find("stroke"), std::string::npos);
  // This form adds a stroked oval through the middle.
  port->integralSign(&z, 25, 2, 1, 4, 0);
  const std::string oval = out.take();
  EXPECT_NE(oval.find("LE BO LE BO TO add 2 div 2 copy curveto stroke\n"), std::string::npos);
  EXPECT_EQ(oval.find("HE"), std::string::npos);
  port->integralSign(&z, 24, 1, 3, 4, 0);
  // The height 24 is negated and divided by 6, so HE is -4 here.
  EXPECT_NE(out.take().find("24  neg 6 div /HE exch def\nRI TO BO add"), std::string::npos);
  // Quadrants 0 and 1 are the same horn; 5 is the upper left, 6 the lower left.
  auto horn = [&](int32_t q) {
    port->paintHorn(&z, 3, q, 0);
    std::string s = out.take();
    // The first horn brings the macro's definition with it. It is cut out, so results can be
    // compared whichever call happens to come first.
    const size_t def = s.find("/H {");
    if (def != std::string::npos) s.erase(def, s.find('\n', def) + 1 - def);
    return s;
  };
  EXPECT_EQ(horn(0), horn(1));
  EXPECT_EQ(horn(5), horn(4));
  EXPECT_EQ(horn(6), horn(3));
  // The zone's top 10 and bottom 60 become 90 and 40 in a port 100 high, and the thickness 3 puts
  // the inner points at 10 + 3 = 13.
  EXPECT_EQ(horn(4), "10 90 10 40 13 90 30 90 13 40 H\n");
}

// A page using every operation, rendered by Ghostscript without error; the PNG shows it.
TEST_F(PostScriptPortTest, GhostscriptRendersEveryOperation) {
  const std::string dir = ScratchFolder("ps_every_op");
  const int32_t times = FontOf(TimesID, 24), dejavu = FontOf(mSystemID, 24), symbol = FontOf(Metrics.style.oSymbolID, 24);
  opsIncludeDocFont(times);
  opsIncludeDocFont(symbol);
  auto port = Port(612, 792, 16, 1);
  port->setColors(&oBlack, &oWhite);
  port->drawString("Times (roman) \x80\xA5", times, 20, 40);
  port->drawString("DejaVu Sans", dejavu, 20, 80);
  // Seven rows of 32 codes cover 32 to 255, so codes with a glyph name and codes without one are
  // both put through Ghostscript.
  for (int32_t row = 0; row < 7; ++row) {
    std::string bytes;
    for (int32_t c = 32 + row * 32; c < 64 + row * 32 && c < 256; ++c) bytes.push_back(static_cast<char>(c));
    port->drawString(bytes.c_str(), symbol, 20, 120 + row * 30);
  }
  for (int32_t f = 0; f < 4; ++f) {
    const oZone iz{20 + f * 80, 340, 40 + f * 80, 400, 0, 0};
    port->integralSign(&iz, 25, 2, f, 5, 0);
  }
  for (int32_t q = 1; q <= 4; ++q) {
    const oZone hz{20 + q * 60, 420, 60 + q * 60, 470, 0, 0};
    port->paintHorn(&hz, 6, q, q % 2);
  }
  // The height is worked out from the style's own value, which keeps the two lines apart.
  for (oLineStyle s : {kLineDotted, kLineDashed}) {
    port->startDeluxeLine(2, &oBlue, s, 1);
    port->moveTo(20, 490 + 10 * s);
    port->lineTo(500, 490 + 10 * s);
    port->endLine();
  }
  oZone iz{0, 0, 200, 200, 0, 0};
  std::unique_ptr<oPixMap> image(oNewPixMap(&iz, 16, 0x36C));
  image->setColors(&oBlack, &oWhite);
  const oZone quarter{0, 0, 100, 100, 0, 0};
  image->paintZone(&quarter, &oGreen);
  port->restorePix(300, 520, image.get());
  oZone mz{0, 0, 40, 40, 0, 0};
  std::unique_ptr<oPixMap> mask(oNewPixMap(&mz, 16, 0));
  const oZone half{0, 0, 20, 40, 0, 0};
  mask->paintZone(&half, &oBlack);
  port->restoreColorize(20, 520, mask.get(), &oRed, nullptr);
  port->writeTrailer();
  const std::string ps = dir + "/every.ps";
  // Writes the stream's whole text: the header was taken when the port was made but is still in
  // it.
  WriteFileBytes(ps, reinterpret_cast<const uint8_t*>(out.text.data()), out.text.size());
  int status = 0;
  const std::string log = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile='" + dir +
                                         "/every.png' '" + ps + "' 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << log;
  // With -q Ghostscript prints nothing when all goes well, so a warning counts as a failure too,
  // even with status 0.
  EXPECT_EQ(log, "");
  // The colour image's green quarter and the mask's red half are where they were drawn.
  const std::string pixels = RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + dir +
                                        "/every.png').convert('RGB'); print(im.getpixel((350,570)), im.getpixel((450,670)), "
                                        "im.getpixel((30,540)), im.getpixel((50,540)))\"");
  EXPECT_EQ(pixels, "(0, 255, 0) (255, 255, 255) (255, 0, 0) (255, 255, 255)\n");
}

// Two-byte text needs no font of its script in the document: it goes in as the glyphs'
// outlines, filled. Rendered, its ink covers the box the screen's drawing of the same text
// covers (Cyrillic, which the test fonts hold).
TEST_F(PostScriptPortTest, TwoByteTextIsFilledOutlinesWhereTheScreenDrawsIt) {
  const std::string dir = ScratchFolder("ps_two_byte");
  const int32_t dejavu = FontOf(mSystemID, 48);
  // The text ends at the zero, not at a count.
  const uint16_t text[] = {0x0416, 0x0428, 0};
  auto port = Port(200, 100, 16, 1);
  port->setColors(&oBlack, &oWhite);
  port->drawAsianString(text, dejavu, 30, 70, &oBlack, 1, 0);
  const std::string drawn = out.take();
  // Searching backwards from position 0 can match at the very start alone, so this tests what the
  // text begins with.
  EXPECT_EQ(drawn.rfind("newpath ", 0), 0u) << drawn;
  EXPECT_GT(Count(drawn, "lineto"), 8u) << drawn;
  EXPECT_NE(drawn.find("fill\n"), std::string::npos);
  EXPECT_EQ(drawn.find("Tz"), std::string::npos) << "no font is selected for it";
  port->writeTrailer();
  const std::string ps = dir + "/two-byte.ps";
  WriteFileBytes(ps, reinterpret_cast<const uint8_t*>(out.text.data()), out.text.size());
  int status = 0;
  const std::string log = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile='" + dir +
                                         "/two-byte.png' '" + ps + "' 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << log;
  const std::vector<DecodedFrame> frames = DecodeWithPil(dir + "/two-byte.png");
  ASSERT_EQ(frames.size(), 1u);
  const DecodedFrame& f = frames[0];
  // The crop to the bounding box gives the page the port's size, so the pixels of both drawings
  // can be compared place by place.
  ASSERT_EQ(f.width, 200);
  ASSERT_EQ(f.height, 100);
  oZone all{0, 0, 200, 100, 0, 0};
  std::unique_ptr<oPixMap> screen(oNewPixMap(&all, 16, 0x36C));
  screen->setColors(&oBlack, &oWhite);
  screen->eraseZone(&all);
  screen->drawAsianString(text, dejavu, 30, 70, &oBlack, 1, 0);
  // The ink's box: left, top, right, bottom of the pixels darker than half.
  auto box = [](const std::function<bool(int32_t, int32_t)>& dark) {
    // Starts inside out, so the first dark pixel sets all four sides. Without any ink the width is
    // -1 - 200, and the check for more than 40 below stops the test rather than comparing two
    // empty boxes.
    oZone b{200, 100, -1, -1, 0, 0};
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x)
        if (dark(x, y)) b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y), 0, 0};
    return b;
  };
  const oZone printed = box([&](int32_t x, int32_t y) { return f.pixels[3 * (y * 200 + x)] < 128; });
  const oZone shown = box([&](int32_t x, int32_t y) { return (screen->rawPixel(x, y) & 0xFF) < 128; });
  ASSERT_GT(shown.right - shown.left, 40) << "two glyphs of 48 points are drawn on the screen";
  // Two pixels of play, as Ghostscript and the screen port need not treat the edges of an outline
  // alike.
  EXPECT_NEAR(printed.left, shown.left, 2);
  EXPECT_NEAR(printed.right, shown.right, 2);
  EXPECT_NEAR(printed.top, shown.top, 2);
  EXPECT_NEAR(printed.bottom, shown.bottom, 2);
  // The text stands on its base line, starting at its point.
  EXPECT_NEAR(printed.bottom, 70, 2);
  EXPECT_NEAR(printed.left, 30, 4);
}

TEST_F(PostScriptPortTest, AnEpsGetsItsPreviewAfterItsHeaderComments) {
  const std::string dir = ScratchFolder("ps_epsi");
  auto port = Port(100, 50);
  const oZone z{10, 10, 60, 40, 0, 0};
  port->paintZone(&z, &oBlue);
  port->writeTrailer();
  const std::string eps = dir + "/graph.eps";
  WriteFileBytes(eps, reinterpret_cast<const uint8_t*>(out.text.data()), out.text.size());
  oZone pz{0, 0, 20, 10, 0, 0};
  std::unique_ptr<oPixMap> pm(oNewPixMap(&pz, 16, 0x8000));
  pm->setColors(&oBlack, &oWhite);
  pm->eraseZone(&pz);
  // Covers the first nine pixels of the top row. Twenty pixels take three bytes, and nine set bits
  // from the left give FF, 80, 00, the first line of the preview below.
  const oZone corner{0, 0, 9, 1, 0, 0};
  pm->paintZone(&corner, &oRed);
  mAttachMacPreview(oFilename(dir, "graph.eps"), pm.get());
  const std::vector<uint8_t> bytes = ReadFileBytes(eps);
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("%%EndComments\n");
  ASSERT_NE(at, std::string::npos);
  // The numbers are width, height, bits per pixel and count of data lines. The lines start with a
  // percent sign, so an interpreter passes over them as comments.
  std::string expected = "%%EndComments\n%%BeginPreview: 20 10 1 10\n%FF8000\n";
  for (int i = 1; i < 10; ++i) expected += "%000000\n";
  expected += "%%EndPreview\nsave\n";
  EXPECT_EQ(text.substr(at, expected.size()), expected);
  // What stands before the end of the comments must be left as the port wrote it; the preview is
  // put in, not written over.
  EXPECT_EQ(text.substr(0, at), header.substr(0, at));
  int status = 0;
  const std::string log = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -dEPSCrop -sOutputFile='" + dir +
                                         "/graph.png' '" + eps + "' 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << log;
  // The blue zone runs from (10, 10) to (60, 40), so the first point lies inside it and the second
  // outside: the document still draws its picture with the preview in place.
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + dir +
                       "/graph.png').convert('RGB'); print(im.size, im.getpixel((30,25)), im.getpixel((5,5)))\""),
            "(100, 50) (0, 0, 255) (255, 255, 255)\n");
  // A file that is not there: the error, and nothing made.
  EXPECT_NE(oCatchError([&] { mAttachMacPreview(oFilename(dir, "none.eps"), pm.get()); }), 0);
  // Clears the error that was just raised on purpose before the test goes on.
  oDropError();
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.eps"));
}

}  // namespace
