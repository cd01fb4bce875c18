// Families, faces and text measuring on fontconfig and cairo-ft.
#include "platform/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <glib-object.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/messages.h"
#include "typeset/display_metrics.h"

// The leak check's interface in sanitizer builds: GCC announces the sanitizer with a macro,
// clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUANTORA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUANTORA_LEAK_CHECK 1
#endif
#endif
#ifdef QUANTORA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

int16_t SymbolID = -1, TimesID = -1, HelveticaID = -1, CourierID = -1;
int16_t mApplicationID = -1, mSystemID = -1;
int32_t mApplicationFontPSize = 12, mApplicationFontDSize = 12, mSystemFontPSize = 12,
        mSystemFontDSize = 12;
int32_t oMaximumSize = 16000;
uint8_t mHadFontSizeError = 0;
uint8_t mHasOutlineFonts = 1;
std::string FontProblemName, FontProblemPath, FontProblemInfo;

namespace {
struct Family {
  std::string name;  // the program's name of the family
  std::string face;  // the fontconfig family that draws it
  bool symbol;       // Symbol-encoded
};
std::vector<Family> families;
std::set<int16_t> missingGlyphLogged;
std::string lastMissingFamily;  // oVerifyFont warns once per family in a row

// Per face and text size: the scaled font and each byte's glyph and advance.
struct SizedFont {
  cairo_scaled_font_t* font = nullptr;
  uint32_t glyph[256];
  double advance[256];
  bool known[256];
};
std::map<std::tuple<std::string, int, bool>, cairo_font_face_t*> faces;
std::map<std::tuple<cairo_font_face_t*, int32_t, bool, bool>, std::unique_ptr<SizedFont>> sized;
// The sized font of a family (by id), style, text size, hinting and antialiasing, found without
// building the face's name: measuring text asks for a sized font once per string. A family's
// face never changes once added, and mInitFonts clears both the families and this table.
std::unordered_map<uint64_t, SizedFont*> sizedByFamily;

// What oGetFontPostScriptName found for a face in a style: fontconfig's match costs a
// substitution walk of the whole configuration, and every font index asks for its name.
struct PostScriptFace {
  bool found;
  std::string name;
  bool styledBold;    // the face carries the weight itself
  bool styledItalic;  // the face carries the slant itself
};
std::map<std::tuple<std::string, bool, bool>, PostScriptFace> postScriptFaces;

void clearCaches() {
  postScriptFaces.clear();
  sizedByFamily.clear();
  for (auto& [key, s] : sized) cairo_scaled_font_destroy(s->font);
  sized.clear();
  for (auto& [key, f] : faces) cairo_font_face_destroy(f);
  faces.clear();
}

// True when fontconfig knows a family of exactly this name (fontconfig itself ignores case).
bool fcHasFamily(const std::string& name) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  bool found = false;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8* fam = nullptr;
    for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &fam) == FcResultMatch; ++n)
      if (name == reinterpret_cast<const char*>(fam)) found = true;
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

int16_t addFamily(const std::string& name, const std::string& face, bool symbol) {
  families.push_back({name, face, symbol});
  return static_cast<int16_t>(families.size() - 1);
}

int16_t addStandard(const char* name, const char* fallback, bool symbol = false) {
  return addFamily(name, fcHasFamily(name) ? name : fallback, symbol);
}

const Family* familyOf(int16_t id) {
  return id >= 0 && static_cast<size_t>(id) < families.size() ? &families[static_cast<size_t>(id)]
                                                               : nullptr;
}

// The face fontconfig chooses for a family in a style (the caller destroys it), or null.
FcPattern* matchFace(const std::string& faceName, bool bold, bool italic) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  return match;
}

cairo_font_face_t* faceFor(const std::string& faceName, bool bold, bool italic) {
  auto key = std::make_tuple(faceName, (bold ? 1 : 0) | (italic ? 2 : 0), false);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FcPattern* match = matchFace(faceName, bold, italic);
  // Only the file and face index are kept, so that no rendering setting of the machine's
  // configuration reaches the drawing: hinting and antialiasing come from our font options.
  FcPattern* exact = FcPatternCreate();
  FcChar8* file = nullptr;
  int index = 0;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternAddString(exact, FC_FILE, file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternAddInteger(exact, FC_INDEX, index);
  }
  if (match) FcPatternDestroy(match);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(exact);
  FcPatternDestroy(exact);
  faces.emplace(key, face);
  return face;
}

SizedFont* sizedFont(int32_t index, int32_t textSize, bool hinted, bool antialias) {
  const oFontEntry* e = oFontTableEntry(index);
  const Family* fam = e ? familyOf(e->id.family) : nullptr;
  const uint8_t style = e ? e->id.style : 0;
  // A family the table does not know draws in the default face: those share the key of id -1.
  const uint64_t family = fam ? static_cast<uint16_t>(e->id.family) : 0xFFFF;
  const uint64_t quick = family | static_cast<uint64_t>((style & kStyleBold) ? 1 : 0) << 16 |
                         static_cast<uint64_t>((style & kStyleItalic) ? 1 : 0) << 17 |
                         static_cast<uint64_t>(hinted) << 18 | static_cast<uint64_t>(antialias) << 19 |
                         static_cast<uint64_t>(static_cast<uint32_t>(textSize)) << 32;
  if (auto it = sizedByFamily.find(quick); it != sizedByFamily.end()) return it->second;
  const std::string faceName = fam ? fam->face : "DejaVu Sans";
  cairo_font_face_t* face = faceFor(faceName, style & kStyleBold, style & kStyleItalic);
  auto key = std::make_tuple(face, textSize, hinted, antialias);
  if (auto it = sized.find(key); it != sized.end()) {
    sizedByFamily.emplace(quick, it->second.get());
    return it->second.get();
  }
  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, textSize, textSize);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opt, hinted ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opt, hinted ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(opt, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  auto s = std::make_unique<SizedFont>();
  s->font = cairo_scaled_font_create(face, &fm, &ctm, opt);
  cairo_font_options_destroy(opt);
  std::memset(s->known, 0, sizeof s->known);
  SizedFont* out = s.get();
  sized.emplace(key, std::move(s));
  sizedByFamily.emplace(quick, out);
  return out;
}

char32_t decode(uint8_t c, bool symbol) {
  return symbol ? oSymbolToUnicode(c) : oMacRomanToUnicode(c);
}

void fillByte(SizedFont* s, uint8_t c, bool symbol, int16_t family) {
  FT_Face face = cairo_ft_scaled_font_lock_face(s->font);
  uint32_t glyph = 0;
  const char32_t u = decode(c, symbol);
  if (face && u) glyph = FT_Get_Char_Index(face, u);
  // Symbol fonts often carry their own encoding in place of Unicode: the byte itself, or the
  // byte in the private range of symbol cmaps.
  if (face && !glyph && symbol) glyph = FT_Get_Char_Index(face, c);
  if (face && !glyph && symbol) glyph = FT_Get_Char_Index(face, 0xF000 + c);
  cairo_ft_scaled_font_unlock_face(s->font);
  if (!glyph && c >= 0x20 && missingGlyphLogged.insert(family).second) {
    const Family* fam = familyOf(family);
    std::string text = "missing glyph in " + (fam ? fam->name : std::string("?"));
    _oAssertionFailure(__FILE__, __LINE__, text.c_str());
  }
  cairo_glyph_t g{glyph, 0, 0};
  cairo_text_extents_t ext;
  cairo_scaled_font_glyph_extents(s->font, &g, 1, &ext);
  s->glyph[c] = glyph;
  s->advance[c] = ext.x_advance;
  s->known[c] = true;
}

int32_t textSizeOf(int32_t index, int32_t sixteenPoints) {
  return std::max(1, mSetFontIX(index, sixteenPoints));
}

bool isSymbolFamily(int16_t family) {
  const Family* fam = familyOf(family);
  return fam && fam->symbol;
}

// Ascender and descender sets of the table rule, as bit sets over 256 codes.
struct CharSet {
  uint64_t bits[4] = {};
  CharSet(std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [a, b] : ranges)
      for (int c = a; c <= b; ++c) bits[c >> 6] |= uint64_t{1} << (c & 63);
  }
  bool has(uint8_t c) const { return bits[c >> 6] & (uint64_t{1} << (c & 63)); }
};
const CharSet kDescenders{{0, 31},   {40, 41},   {44, 44},   {59, 59},   {81, 81},
                          {91, 91},  {93, 93},   {95, 95},   {103, 103}, {106, 106},
                          {112, 113}, {121, 121}, {123, 125}, {128, 255}};
const CharSet kAscenders{{0, 31},   {33, 42},   {47, 57},   {63, 94},   {96, 96},
                         {98, 98},  {100, 100}, {102, 102}, {104, 108}, {116, 116},
                         {123, 125}, {127, 255}};
const CharSet kSymbolDescenders{
    {0, 31},    {40, 41},   {44, 44},   {59, 59},   {86, 86},   {91, 91},   {93, 93},
    {95, 95},   {98, 99},   {102, 104}, {106, 106}, {109, 109}, {114, 114}, {120, 125},
    {128, 160}, {166, 166}, {173, 173}, {188, 189}, {195, 195}, {202, 202}, {205, 205},
    {213, 213}, {225, 225}, {229, 234}, {236, 239}, {241, 241}, {243, 244}, {246, 250},
    {252, 253}};
const CharSet kSymbolAscenders{
    {0, 31},    {33, 38},   {40, 41},   {47, 57},   {63, 63},   {65, 85},   {87, 91},
    {93, 94},   {96, 96},   {98, 98},   {100, 100}, {102, 102}, {108, 108}, {113, 113},
    {118, 118}, {120, 120}, {122, 125}, {127, 162}, {164, 164}, {166, 166}, {173, 173},
    {175, 178}, {182, 182}, {189, 189}, {191, 194}, {196, 198}, {208, 214}, {221, 221},
    {223, 255}};

// Accent slant class: 0 the top leans left, 2 it leans right, 1 upright.
int32_t charInfo(uint8_t c) {
  if (std::strchr("ALbhk_", c) && c) return 0;
  if (c == 127) return 0;
  if (std::strchr("FPTVWYfvw", c) && c) return 2;
  return 1;
}

// Character classes of codes 0-127.
int32_t charTypeLow(uint8_t c) {
  if (c == 9 || c == 32) return 3;
  if ((c >= '0' && c <= '9') || c == 64 || c == 96) return 1;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 0;
  return 2;
}

}  // namespace

// Loads fontconfig's configuration and font lists, which live until the program ends. A pattern
// the configuration holds (the <rejectfont> pattern of the system's configuration that leaves
// out bitmap fonts) keeps its values in an array that it reaches by an offset from itself, not
// by a pointer: the leak check cannot follow that and would call the array lost at every end.
// What this one call allocates belongs to the configuration and is not checked (the check is
// put aside for the calling thread only).
void oLoadFontConfiguration() {
#ifdef QUANTORA_LEAK_CHECK
  __lsan::ScopedDisabler configurationLivesToTheEnd;
#endif
  FcInit();
}

void mInitFonts() {
  oLoadFontConfiguration();
  clearCaches();
  families.clear();
  missingGlyphLogged.clear();
  lastMissingFamily.clear();
  const char* symbolFace = "Standard Symbols PS";
  DisplayStyle& style = TheDisplayStyle;
  // The program's own symbol font is not installed here: it resolves to the symbol font.
  style.oQurfetID = addFamily("Qurfet", symbolFace, true);
  style.oSymbolID = addStandard("Symbol", symbolFace, true);
  SymbolID = style.oUseQurfet ? style.oQurfetID : style.oSymbolID;
  TimesID = addStandard("Times", "Nimbus Roman");
  HelveticaID = addStandard("Helvetica", "Nimbus Sans");
  CourierID = addStandard("Courier", "Nimbus Mono PS");
  mSystemID = mApplicationID = addFamily("DejaVu Sans", "DejaVu Sans", false);
  mApplicationFontPSize = mApplicationFontDSize = 12;
  mSystemFontPSize = mSystemFontDSize = 12;
  mHasOutlineFonts = 1;
  oMaximumSize = 16000;
  oFontHooks& h = oFonts();
  h.familyName = [](int16_t family) { return oGetFontFamilyName(family); };
  h.postScriptName = [](const std::string& family, bool bold, bool italic) {
    std::string name;
    bool b = bold, i = italic;
    oGetFontPostScriptName(family, bold, italic, &name, &b, &i);
    return name;
  };
  h.syntheticStyle = [](const std::string& family, bool bold, bool italic) {
    std::string name;
    bool b = bold, i = italic;
    oGetFontPostScriptName(family, bold, italic, &name, &b, &i);
    return static_cast<uint8_t>((b ? kStyleBold : 0) | (i ? kStyleItalic : 0));
  };
  h.stringWidth = mStringWidth;
  h.stringZone = mStringZone;
  h.getAccentLoc = mGetAccentLoc;
  h.asianStringWidth = mAsianStringWidth;
  oInitFontTable(TheDisplayStyle, oFontID{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0});
}

int32_t mSetFontIX(int32_t index, int32_t sp) {
  const oFontEntry* e = oFontTableEntry(index);
  if (!e) {
    _oAssertionFailure(__FILE__, __LINE__, "mSetFontIX");
    return 12;
  }
  int32_t size = sp == 16 ? e->id.size : (e->id.size * sp + 8) / 16;
  if (size > oMaximumSize) {
    size = oMaximumSize;
    mHadFontSizeError = 1;
  }
  return size;
}

int16_t mGetFontNum(const char* name) {
  const std::string n(name);
  for (size_t i = 0; i < families.size(); ++i)
    if (families[i].name == n) return static_cast<int16_t>(i);
  if (!n.empty() && fcHasFamily(n)) return addFamily(n, n, false);
  if (n == "Times New Roman") return TimesID;
  if (n == "Arial") return HelveticaID;
  return -1;
}

void oGetFontMetrics(int32_t index, int32_t sp, oFontMetrics* m) {
  SizedFont* s = sizedFont(index, textSizeOf(index, sp), true, true);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(s->font, &fe);
  m->ascent = oRoundToUnits(fe.ascent);
  m->descent = oRoundToUnits(fe.descent);
  m->height = m->ascent + m->descent;
  m->lineHeight = oRoundToUnits(fe.height);
  m->halfHeight = m->height / 2;
  m->quarterHeight = (m->height + 2) / 4;
}

int32_t oGetDefaultFont(char letter) {
  oFontID id{0, static_cast<int16_t>(mApplicationFontDSize), 0};
  switch (letter) {
    case 'c': id.family = CourierID; break;
    case 'd': id.family = mSystemID; id.size = static_cast<int16_t>(mSystemFontDSize); break;
    case 'h': id.family = HelveticaID; break;
    case 'p': id.family = mApplicationID; break;
    case 's': id.family = SymbolID; break;
    case 't': id.family = TimesID; break;
    default: _oAssertionFailure(__FILE__, __LINE__, "oGetDefaultFont"); id.family = mSystemID;
  }
  return oGetFontIndex(&id, id.size);
}

int32_t oCreateFont(const oFontSpec* spec) {
  oFontID id{};
  id.family = mGetFontNum(spec->family);
  id.size = std::max<int16_t>(static_cast<int16_t>(spec->size), 2);
  id.style = static_cast<uint8_t>((spec->bold ? 1 : 0) | (spec->italic ? 2 : 0) |
                                  (spec->underline ? 4 : 0) | (spec->outline ? 8 : 0) |
                                  (spec->shadow ? 16 : 0) | (spec->condense ? 32 : 0) |
                                  (spec->extend ? 64 : 0));
  return oGetFontIndex(&id, id.size);
}

void oGetFontSpec(int32_t index, oFontSpec* out) {
  const oFontEntry* e = oFontTableEntry(index);
  if (!e) {
    _oAssertionFailure(__FILE__, __LINE__, "oGetFontSpec");
    return;
  }
  *out = oFontSpec{};
  out->size = e->id.size;
  const uint8_t s = e->id.style;
  out->bold = s & 1;
  out->italic = (s >> 1) & 1;
  out->underline = (s >> 2) & 1;
  out->outline = (s >> 3) & 1;
  out->shadow = (s >> 4) & 1;
  out->condense = (s >> 5) & 1;
  out->extend = (s >> 6) & 1;
  const std::string name = oGetFontFamilyName(e->id.family);
  std::snprintf(out->family, sizeof out->family, "%s", name.c_str());
}

void oVerifyFont(const oFontSpec* spec) {
  if (mGetFontNum(spec->family) < 0 && lastMissingFamily != spec->family) {
    lastMissingFamily = spec->family;
    oErrorAuxString(spec->family);
    oInfoDialog(13094);
  }
  oErrorAuxString(nullptr);
}

bool oFontSame(const oFontID* a, const oFontID* b) {
  return a->family == b->family && a->size == b->size && a->style == b->style;
}

std::string oGetFontFamilyName(int16_t family) {
  const Family* f = familyOf(family);
  return f ? f->name : std::string();
}

std::string mFamilyFace(int16_t family) {
  const Family* f = familyOf(family);
  return f ? f->face : std::string("DejaVu Sans");
}

char GetMappingForEncodingBase(int32_t base) {
  if (base == 33) return 's';
  if (base > 1535) return 'f';
  if (base == 0 || base == 255) return 'm';
  if (base == 513) return 'i';
  if ((base >= 1 && base <= 7) || (base >= 9 && base <= 28) || base == 30 || base == 31 ||
      (base >= 35 && base <= 40) || base == 140)
    return 'f';
  return '?';
}

char GetFontMapping(int16_t family) {
  if (family == TheDisplayStyle.oSymbolID || family == TheDisplayStyle.oQurfetID) return 's';
  return GetMappingForEncodingBase(isSymbolFamily(family) ? 33 : 0);
}

char32_t oCharOfByte(int32_t index, uint8_t c) {
  const oFontEntry* e = oFontTableEntry(index);
  return decode(c, isSymbolFamily(e ? e->id.family : -1));
}

oGlyphRun mLayoutString(const char* text, int32_t index, int32_t sp, bool hinted) {
  oGlyphRun run;
  run.textSize = textSizeOf(index, sp);
  SizedFont* s = sizedFont(index, run.textSize, hinted, true);
  const oFontEntry* e = oFontTableEntry(index);
  const int16_t family = e ? e->id.family : -1;
  const bool symbol = isSymbolFamily(family);
  run.font = s->font;
  double x = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (!s->known[c]) fillByte(s, c, symbol, family);
    run.glyphs.push_back(cairo_glyph_t{s->glyph[c], x, 0});
    x += s->advance[c];
  }
  run.advance = x;
  return run;
}

std::string mGlyphName(int32_t index, uint32_t glyph) {
  SizedFont* s = sizedFont(index, textSizeOf(index, TheDisplayStyle.oScreenSixteenPoints), true, true);
  FT_Face face = cairo_ft_scaled_font_lock_face(s->font);
  char name[64] = "";
  if (face && FT_HAS_GLYPH_NAMES(face)) FT_Get_Glyph_Name(face, glyph, name, sizeof name);
  cairo_ft_scaled_font_unlock_face(s->font);
  return name;
}

uint32_t mGlyphForCodePoint(int32_t index, int32_t sp, char32_t u) {
  SizedFont* s = sizedFont(index, textSizeOf(index, sp), true, true);
  FT_Face face = cairo_ft_scaled_font_lock_face(s->font);
  const uint32_t g = face ? FT_Get_Char_Index(face, u) : 0;
  cairo_ft_scaled_font_unlock_face(s->font);
  return g;
}

namespace {
// The advance mLayoutString gives, summed in the same order, without building the glyph run:
// measuring text is the commonest question sizing asks.
double StringAdvance(const char* text, int32_t index, int32_t sp, bool hinted) {
  SizedFont* s = sizedFont(index, textSizeOf(index, sp), hinted, true);
  const oFontEntry* e = oFontTableEntry(index);
  const int16_t family = e ? e->id.family : -1;
  const bool symbol = isSymbolFamily(family);
  double x = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (!s->known[c]) fillByte(s, c, symbol, family);
    x += s->advance[c];
  }
  return x;
}
}  // namespace

int32_t mStringWidth(oMeasurePort* port, const char* text, int32_t index) {
  return oRoundToUnits(StringAdvance(text, index, port->sixteenPoints, !port->forPostScript));
}

bool tryOutlineMetrics(const char* text, int32_t index, int32_t sp, bool hinted, oZone* z,
                       int32_t size) {
  oGlyphRun run = mLayoutString(text, index, sp, hinted);
  if (cairo_scaled_font_status(run.font) != CAIRO_STATUS_SUCCESS) return false;
  int32_t upper = 0, lower = 0, left = 0, right = 0;
  if (!run.glyphs.empty()) {
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(run.font, run.glyphs.data(),
                                    static_cast<int>(run.glyphs.size()), &ext);
    if (ext.width > 0 && ext.height > 0) {
      upper = std::max(0, oRoundToUnits(-ext.y_bearing));
      lower = std::max(0, oRoundToUnits(ext.height + ext.y_bearing));
      left = std::min(0, oRoundToUnits(ext.x_bearing));
      right = std::max(0, oRoundToUnits(ext.x_bearing + ext.width));
    }
  }
  if (upper > size) return false;
  z->left = left;
  z->top = 0;
  z->right = std::max(right, oRoundToUnits(run.advance));
  z->bottom = upper + lower;
  z->math = upper - (size + 2) / 4;
  z->base = upper;
  return true;
}

void QuickdrawStringZone(const char* text, int32_t index, int32_t sp, oZone* z, bool narrow) {
  const oFontEntry* e = oGetMetrics(index, sp);
  if (!e) {
    *z = oZone{};
    return;
  }
  const oFontMetrics m = e->metrics;
  const bool symbol = e->id.family == SymbolID;
  const uint8_t style = e->id.style;
  const int32_t width = oRoundToUnits(mLayoutString(text, index, sp, !narrow).advance);
  *z = oZone{0, 0, width, m.ascent + m.descent, m.ascent - m.quarterHeight, m.ascent};
  int32_t a = m.ascent;
  if (symbol) {
    z->bottom -= z->bottom / 4;
    z->base -= z->base / 4;
    z->math -= z->math / 4;
    a -= a / 4;
  }
  const CharSet& asc = symbol ? kSymbolAscenders : kAscenders;
  const CharSet& desc = symbol ? kSymbolDescenders : kDescenders;
  bool anyAsc = false, anyDesc = false;
  for (const char* p = text; *p; ++p) {
    anyAsc |= asc.has(static_cast<uint8_t>(*p));
    anyDesc |= desc.has(static_cast<uint8_t>(*p));
  }
  if (!anyAsc) {
    const int32_t r = (5 * a) / 16;
    z->bottom -= r;
    z->math -= r;
    z->base -= r;
  }
  if (!anyDesc) z->bottom = z->base;
  if (style & kStyleItalic) z->right += narrow ? (z->base + 4) / 8 : (z->base + 2) / 4;
}

void mStringZone(oMeasurePort* port, const char* text, int32_t index, oZone* z) {
  const int32_t sp = port->sixteenPoints;
  if (mHasOutlineFonts &&
      tryOutlineMetrics(text, index, sp, !port->forPostScript, z, textSizeOf(index, sp)))
    return;
  QuickdrawStringZone(text, index, sp, z, port->forPostScript);
}

void mGetAccentLoc(oMeasurePort* port, const char* text, int32_t index, int32_t* left,
                   int32_t* right, int32_t* slant) {
  const int32_t sp = port->sixteenPoints;
  const oFontEntry* e = oFontTableEntry(index);
  const bool italic = e && (e->id.style & kStyleItalic);
  oZone z;
  const size_t len = std::strlen(text);
  if (mHasOutlineFonts && len > 0 &&
      tryOutlineMetrics(text, index, sp, !port->forPostScript, &z, textSizeOf(index, sp))) {
    *left = z.left;
    *right = z.right;
    *slant = ((charInfo(static_cast<uint8_t>(text[len - 1])) - 1) * z.base + 4) / 8;
    if (italic) {
      const int32_t q = (z.base + 2) / 4;
      *left += q;
      *slant += q / 4;
    }
    return;
  }
  QuickdrawStringZone(text, index, sp, &z, port->forPostScript);
  *left = z.left;
  *right = z.right;
  *slant = 0;
  if (italic) *left = (z.base + 2) / 4;
}

int32_t oGetCharType(uint8_t c, const char* familyName) {
  if (c < 128) return charTypeLow(c);
  const gunichar u = oMacRomanToUnicode(c);
  const bool symbol = familyName && (std::strncmp(familyName, "Symbol", 6) == 0 ||
                                     std::strncmp(familyName, "Qurfet", 6) == 0);
  if (g_unichar_isalpha(u)) return symbol ? 2 : 0;
  if (g_unichar_isdigit(u)) return 1;
  if (g_unichar_isspace(u)) return 3;
  return 2;
}

// No two-byte scripts: every byte is a character of its own.
bool oFirstAsianByte(uint8_t) { return false; }

int32_t oGetCharOffset(const char* text, int32_t index, int32_t pixel) {
  mResetThePort();
  const size_t len = std::strlen(text);
  if (len == 1 && std::strchr(".!,?", text[0])) return 1;
  if (len == 0) return 0;
  oGlyphRun run = mLayoutString(text, index, TheDisplayStyle.oScreenSixteenPoints, true);
  double total = 0;
  for (size_t i = 0; i + 1 < len; ++i) {
    total += (i + 1 < run.glyphs.size() ? run.glyphs[i + 1].x : run.advance) - run.glyphs[i].x;
    if (total > pixel) return static_cast<int32_t>(i);
  }
  const double last = run.advance - run.glyphs[len - 1].x;
  return total + 0.3 * last > pixel ? static_cast<int32_t>(len - 1) : static_cast<int32_t>(len);
}

int32_t oGetCharPosition(const char* text, int32_t index, int32_t i) {
  oGlyphRun run = mLayoutString(text, index, TheDisplayStyle.oScreenSixteenPoints, true);
  if (i <= 0 || run.glyphs.empty()) return 0;
  if (static_cast<size_t>(i) >= run.glyphs.size()) return oRoundToUnits(run.advance);
  return oRoundToUnits(run.glyphs[static_cast<size_t>(i)].x);
}

namespace {
// The URW faces that stand for the 35 standard printer fonts, by their own PostScript names:
// a printer or interpreter knows them by the standard names.
const std::map<std::string, std::string>& standardNames() {
  static const std::map<std::string, std::string> names = {
      {"NimbusRoman-Regular", "Times-Roman"},
      {"NimbusRoman-Bold", "Times-Bold"},
      {"NimbusRoman-Italic", "Times-Italic"},
      {"NimbusRoman-BoldItalic", "Times-BoldItalic"},
      {"NimbusSans-Regular", "Helvetica"},
      {"NimbusSans-Bold", "Helvetica-Bold"},
      {"NimbusSans-Italic", "Helvetica-Oblique"},
      {"NimbusSans-BoldItalic", "Helvetica-BoldOblique"},
      {"NimbusSansNarrow-Regular", "Helvetica-Narrow"},
      {"NimbusSansNarrow-Bold", "Helvetica-Narrow-Bold"},
      {"NimbusSansNarrow-Oblique", "Helvetica-Narrow-Oblique"},
      {"NimbusSansNarrow-BoldOblique", "Helvetica-Narrow-BoldOblique"},
      {"NimbusMonoPS-Regular", "Courier"},
      {"NimbusMonoPS-Bold", "Courier-Bold"},
      {"NimbusMonoPS-Italic", "Courier-Oblique"},
      {"NimbusMonoPS-BoldItalic", "Courier-BoldOblique"},
      {"StandardSymbolsPS", "Symbol"},
      {"URWBookman-Light", "Bookman-Light"},
      {"URWBookman-LightItalic", "Bookman-LightItalic"},
      {"URWBookman-Demi", "Bookman-Demi"},
      {"URWBookman-DemiItalic", "Bookman-DemiItalic"},
      {"URWGothic-Book", "AvantGarde-Book"},
      {"URWGothic-BookOblique", "AvantGarde-BookOblique"},
      {"URWGothic-Demi", "AvantGarde-Demi"},
      {"URWGothic-DemiOblique", "AvantGarde-DemiOblique"},
      {"C059-Roman", "NewCenturySchlbk-Roman"},
      {"C059-Italic", "NewCenturySchlbk-Italic"},
      {"C059-Bold", "NewCenturySchlbk-Bold"},
      {"C059-BdIta", "NewCenturySchlbk-BoldItalic"},
      {"P052-Roman", "Palatino-Roman"},
      {"P052-Italic", "Palatino-Italic"},
      {"P052-Bold", "Palatino-Bold"},
      {"P052-BoldItalic", "Palatino-BoldItalic"},
      {"Z003-MediumItalic", "ZapfChancery-MediumItalic"},
      {"D050000L", "ZapfDingbats"},
  };
  return names;
}
}  // namespace

bool oIsStandardPostScriptFont(const std::string& name) {
  for (const auto& [urw, standard] : standardNames())
    if (standard == name) return true;
  return false;
}

bool oGetFontPostScriptName(const std::string& family, bool bold, bool italic, std::string* name,
                            bool* boldOut, bool* italicOut) {
  std::string faceName = family;
  for (const Family& f : families)
    if (f.name == family) faceName = f.face;
  auto key = std::make_tuple(faceName, bold, italic);
  auto known = postScriptFaces.find(key);
  if (known == postScriptFaces.end()) {
    PostScriptFace face{false, std::string(), false, false};
    FcPattern* match = matchFace(faceName, bold, italic);
    FcChar8* ps = nullptr;
    if (match && FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch && ps && *ps) {
      face.name = reinterpret_cast<const char*>(ps);
      if (auto it = standardNames().find(face.name); it != standardNames().end()) face.name = it->second;
      face.found = true;
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      face.styledBold = weight >= FC_WEIGHT_DEMIBOLD;
      face.styledItalic = slant != FC_SLANT_ROMAN;
    }
    if (match) FcPatternDestroy(match);
    known = postScriptFaces.emplace(key, face).first;
  }
  const PostScriptFace& face = known->second;
  bool found = face.found;
  if (found) {
    *name = face.name;
    // The styles the face carries itself are not synthesised.
    if (face.styledBold) *boldOut = false;
    if (face.styledItalic) *italicOut = false;
  }
  if (!found) {
    // The family comes from the notebook: only letters, digits, '-' and '_' go into the name,
    // which PostScript output writes as a name and the font cache uses as a file name.
    *name = family;
    for (char& c : *name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '-';
    if (name->empty()) *name = "Unknown";
  }
  return found;
}

bool mFontSfnt(int32_t index, std::string* sfnt, bool* cff) {
  sfnt->clear();
  *cff = false;
  SizedFont* s = sizedFont(index, 12, false, true);
  FT_Face face = cairo_ft_scaled_font_lock_face(s->font);
  bool ok = false;
  if (face && FT_IS_SFNT(face)) {
    // The face's own tables, gathered into a font file of their own: a face of a collection
    // becomes a plain font, and every table starts on a four-byte boundary.
    struct Table {
      FT_ULong tag;
      std::string bytes;
    };
    std::vector<Table> tables;
    FT_ULong count = 0;
    FT_Sfnt_Table_Info(face, 0, nullptr, &count);
    ok = count > 0;
    for (FT_UInt i = 0; i < static_cast<FT_UInt>(count) && ok; ++i) {
      FT_ULong tag = 0, length = 0;
      if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) {
        ok = false;
        break;
      }
      Table t{tag, std::string(length, '\0')};
      FT_ULong got = length;
      if (length > 0 &&
          FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(t.bytes.data()), &got) != 0)
        ok = false;
      if (tag == FT_MAKE_TAG('C', 'F', 'F', ' ') || tag == FT_MAKE_TAG('C', 'F', 'F', '2')) *cff = true;
      tables.push_back(std::move(t));
    }
    if (ok) {
      std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
      auto put16 = [&](uint32_t v) {
        sfnt->push_back(static_cast<char>(v >> 8));
        sfnt->push_back(static_cast<char>(v));
      };
      auto put32 = [&](uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
      };
      const uint32_t n = static_cast<uint32_t>(tables.size());
      uint32_t power = 1, log2 = 0;
      while (power * 2 <= n) {
        power *= 2;
        ++log2;
      }
      put32(*cff ? 0x4F54544F : 0x00010000);
      put16(n);
      put16(power * 16);
      put16(log2);
      put16(n * 16 - power * 16);
      uint32_t offset = 12 + 16 * n;
      for (const Table& t : tables) {
        uint32_t sum = 0;
        for (size_t i = 0; i < t.bytes.size(); i += 4) {
          uint32_t word = 0;
          for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < t.bytes.size() ? static_cast<uint8_t>(t.bytes[i + k]) : 0);
          sum += word;
        }
        put32(static_cast<uint32_t>(t.tag));
        put32(sum);
        put32(offset);
        put32(static_cast<uint32_t>(t.bytes.size()));
        offset += (static_cast<uint32_t>(t.bytes.size()) + 3) & ~3u;
      }
      for (const Table& t : tables) {
        sfnt->append(t.bytes);
        sfnt->append((4 - t.bytes.size() % 4) % 4, '\0');
      }
    }
  }
  cairo_ft_scaled_font_unlock_face(s->font);
  if (!ok) sfnt->clear();
  return ok;
}

namespace {
// How long the program's end waits for Pango's font work on a released map: matching and sorting
// take milliseconds, so only a stuck thread reaches it, and the program ends all the same.
constexpr gint64 kFontWorkWait = 5 * G_TIME_SPAN_SECOND;

// The waiter's and the map's shared word that the map is gone. Whichever of the two lets go
// last frees it, so a map that goes after the waiter gave up finds it still there.
struct MapRelease {
  GMutex mutex;
  GCond cond;
  bool gone = false;
  std::atomic<int> holders{2};
};

void letGo(MapRelease* r) {
  if (r->holders.fetch_sub(1) != 1) return;
  g_cond_clear(&r->cond);
  g_mutex_clear(&r->mutex);
  delete r;
}

// Called when the map's data are cleared, the last step of its finalisation: by then the map
// has given back its fonts and fontconfig patterns. (A weak reference would be told at the
// start of the map's disposal, while the thread that drops it still has that work ahead.)
void mapGone(gpointer data) {
  auto* r = static_cast<MapRelease*>(data);
  g_mutex_lock(&r->mutex);
  r->gone = true;
  g_cond_broadcast(&r->cond);
  g_mutex_unlock(&r->mutex);
  letGo(r);
}
}  // namespace

void oReleaseFontMap(PangoFontMap* map) {
  if (!map) return;
  auto* r = new MapRelease;
  g_mutex_init(&r->mutex);
  g_cond_init(&r->cond);
  g_object_set_data_full(G_OBJECT(map), "quantora-release", r, mapGone);
  g_object_unref(map);
  const gint64 deadline = g_get_monotonic_time() + kFontWorkWait;
  g_mutex_lock(&r->mutex);
  while (!r->gone && g_cond_wait_until(&r->cond, &r->mutex, deadline)) {
  }
  g_mutex_unlock(&r->mutex);
  letGo(r);
}
