/*
 * Gives typesetter tests repeatable surroundings: fixed-width text, private fonts, recorded
 * drawing calls and small tree makers. Set-up clears the global tables, hooks and metrics, then
 * installs its own hooks, preferences and port, and last notes how many handles and zones are
 * live. Tear-down compares against those counts, so a test must dispose its trees before it.
 */
#include "typeset_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "expr_text.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"

namespace {
// Runs during static initialisation, before the environment's SetUp starts graphics, so that font
// lookup finds the fixture's configuration; the final 1 replaces a value already set.
const bool kPrivateFonts = [] {
  setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
  return true;
}();

class GraphicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { mInitGraphics(); }
};
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

int32_t HostFont(const char* family, int32_t size, uint8_t style) {
  oFontSpec spec{};
  std::snprintf(spec.family, sizeof spec.family, "%s", family);
  spec.size = size;
  spec.bold = style & kStyleBold ? 1 : 0;
  spec.italic = style & kStyleItalic ? 1 : 0;
  return oCreateFont(&spec);
}
}  // namespace

void RecordingPort::stringZone(const char* text, int32_t font, oZone* out) {
  (void)kPrivateFonts;
  (void)kEnv;
  QuickdrawStringZone(text, font, sixteenPoints, out, false);
  const oFontEntry* e = oFontTableEntry(font);
  // The host rule has filled the zone, and only its right edge is replaced, at 5 a byte. An italic
  // font adds about a quarter of the base: with base 10, "abc" gives 15 + 12 / 4 = 18.
  out->right = 5 * static_cast<int32_t>(std::strlen(text));
  if (e && (e->id.style & kStyleItalic)) out->right += (out->base + 2) / 4;
}

void RecordingPort::eraseArea(void* area) {
  // The area is the zone list made by the newEraseArea hook, flattened to four numbers a zone; it
  // is only read here, not freed.
  auto* zones = static_cast<std::vector<oZone>*>(area);
  std::vector<int32_t> args;
  for (const oZone& z : *zones) args.insert(args.end(), {z.left, z.top, z.right, z.bottom});
  add("eraseArea", args);
}

void TypesetTest::SetUp() {
  ResetObjTables();
  ResetExprHooks();
  ResetErrorNObj();
  ResetTypesetHooks();
  Metrics.reset();
  oResetEffects();
  oResetAssertionLog();
  TheTheory = nullptr;
  MainTheory = nullptr;
  SetObjDebugMoves(true);
  TypesetHooks().createFont = HostFont;
  // Erase areas as lists of zones: the area itself, then the zones cut out of it.
  TypesetHooks().newEraseArea = [](const oZone* z) -> void* { return new std::vector<oZone>{*z}; };
  TypesetHooks().xorEraseArea = [](void* a, const oZone* z) {
    static_cast<std::vector<oZone>*>(a)->push_back(*z);
  };
  TypesetHooks().disposeEraseArea = [](void* a) { delete static_cast<std::vector<oZone>*>(a); };
  std::strcpy(prefs.fontFamily, "Times");
  const int32_t sizes[3] = {14, 10, 9};
  for (int i = 0; i < 3; ++i) {
    prefs.fontSizes[i] = sizes[i];
    prefs.plainFonts[i] = HostFont("Times", sizes[i], 0);
    prefs.nameFonts[i] = prefs.plainFonts[i];
    prefs.wildFonts[i] = HostFont("Times", sizes[i], kStyleBold);
    prefs.symbolFonts[i] = HostFont("Symbol", sizes[i], 0);
  }
  prefs.digitsDescend = 0;
  prefs.iconMode = 3;
  SetUpdatePrefs(Metrics, &prefs);
  SetDrawPort(Metrics, &port);
  Metrics.VisDrawArea = oZone{-10000, -10000, 10000, 10000, 0, 0};
  // Counted last, so that whatever set-up itself allocated belongs to the baseline.
  live_ = ObjLiveHandleCount();
  zones_ = ObjZoneCount();
}

void TypesetTest::TearDown() {
  // Must precede the counts, so that records the error state may still hold are not reported as
  // left over.
  ResetErrorNObj();
  EXPECT_EQ(ObjLiveHandleCount(), live_) << "records left allocated";
  EXPECT_EQ(ObjZoneCount(), zones_) << "laid-out boxes left held";
  ResetDisplay(Metrics);
  mResetThePort();
}

Obj** E(const char* text) {
  ExprReadOptions options;
  options.encodeNumbers = true;
  return ReadExpr(text, options);
}

Obj** Unknown() { return NewObj('?', 0); }
Obj** Declaration(Obj** name, int32_t cls) {
  Obj** d = NewObj('V', RecordExtra('V', 1, sizeof(VarDefData)));
  (*d)->count = 1;
  KindRecord<VarDefData>(d)->classPopup.value = cls;
  if (name) SetObj(d, 0, name);
  return d;
}
Obj** Ref(Obj** declaration) {
  Obj** r = NewObj('v', 8);
  SetVarRefDecl(r, declaration);
  return r;
}
std::string BoxOf(Obj** n) {
  const oZone& z = ObjZone(n);
  // Five 32-bit numbers of at most 11 characters each and 14 fixed characters fit with room to
  // spare.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%dx%d math %d at (%d,%d)", z.right - z.left, z.bottom - z.top,
                z.math, z.left, z.top);
  return buf;
}
