// Font, size and style of the editor selection: collecting the common style, applying a chosen
// style character by character, the sizes the style dialog allows, the style's texts and the
// palette's style box.
#include "editor/efont.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

// setfontproc is handed only the character, so the style and the removal flag reach it through
// these two variables.
tsts gSelected;
uint8_t gRemoveAbstract = 0;
tsts gLastFSS;

tsts MakeAmbig() {
  tsts s;
  ZeroTypeStyle(&s);
  s.family[0] = '?';
  s.family[1] = 0;
  s.size = kSizeMixed;
  s.bold = s.italic = s.underline = s.outline = s.shadow = s.condense = s.extend = kSwitchMixed;
  // The mixed value goes in twice, in the low bits and from bit 4 up, while bit 0x80 keeps what
  // ZeroTypeStyle gave it.
  s.attributes = static_cast<tsf>((s.attributes & 0x80) | kSwitchMixed | (kSwitchMixed << 4));
  return s;
}

tsts gFSS = MakeAmbig();

}  // namespace

tsts& SelectedTypeStyle() { return gSelected; }
uint8_t& RemoveAbstractStyle() { return gRemoveAbstract; }
tsts& FSSTypeStyle() { return gFSS; }
const tsts& LastFSS() { return gLastFSS; }

const tsts& TheAmbigTypeStyle() {
  // A separate copy from gFSS, so writing through FSSTypeStyle() cannot alter it.
  static const tsts ambig = MakeAmbig();
  return ambig;
}

// ---- applying a style ------------------------------------------------------------------------

void PrepChangeFont(DrawContext& dc, const tsts* s) {
  gSelected = *s;
  // Compared by address: a copy of standard style 0 with equal contents is applied like any other
  // style.
  const bool plain = s == &dc.style.TheTypeStyles[0];
  gRemoveAbstract = plain ? 1 : 0;
  if (!TheExprContext) return;
  if (plain)
    ZeroTypeStyle(&TheExprContext->defaultStyle);
  else
    TheExprContext->defaultStyle = *s;
}

static void setfontproc(eChar* c) {
  // PreModify and PostModify must enclose the change to the character, whichever branch makes it.
  PreModify(c);
  if (gRemoveAbstract) {
    tsts zero;
    ZeroTypeStyle(&zero);
    PackTypeStyle(&zero, &c->style);
    c->desize();
  } else {
    c->imposeTypeStyle(&gSelected);
  }
  PostModify(c);
  PleaseSquelch = 1;
}

void SetFont(esel* entry) {
  if (!entry || !entry->node) return;
  // Every character is one change; the whole run is laid out and painted once at its end.
  const uint8_t wasBulk = kBulkMode;
  kBulkMode = 1;
  // Seeded with the entry and read back after the traversal, so what gets selected is the range as
  // the changes left it.
  InsertedSel = *entry;
  entry->node->traverseSel(entry, 1, 1, nullptr, setfontproc, nullptr);
  // Restored rather than cleared, so a caller already in bulk mode stays in it; the test at the
  // end then leaves PostLazyModify to that caller.
  kBulkMode = wasBulk;
  esel changed = InsertedSel;
  eSelectSel(&changed);
  if (!wasBulk && changed.node) PostLazyModify(changed.node);
}

// ---- the common style ------------------------------------------------------------------------

void eSelectionStyle(tsts* out) {
  // Done before the early return, so out is defined even with nothing selected.
  ZeroTypeStyle(out);
  if (!TheExprContext || !TheExprContext->sels) return;
  bool first = true;
  for (esel* e = TheExprContext->sels; e->node; e++) {
    // The first entry starts the collection afresh; later ones narrow what is already in out.
    SectFont(e, out, first ? 1 : 0, 1);
    first = false;
  }
  CertifyTypeStyle(out);
}

void SetFSSTypeStyle(DrawContext& dc) {
  esel* list = TheExprContext ? TheExprContext->sels : nullptr;
  if (!list || !list->node) {
    gFSS = TheAmbigTypeStyle();
    return;
  }
  bool first = true;
  for (esel* e = list; e->node; e++) {
    tsts own;
    SectFont(e, &own, 1, 0);
    // The style the entry's place gives its characters, with their own styles imposed.
    tsts effective = dc.style.TheTypeStyles[0];
    // Imposing comes before intersecting, so entries are compared by how they look. If standard
    // style 0 has 12 points, an entry with no size of its own and one set to 12 agree on 12.
    ImposeTypeStyle(dc, &effective, &own);
    if (first)
      gFSS = effective;
    else
      SectTypeStyle(&gFSS, &effective);
    first = false;
  }
}

void SetExprPaneFont(int32_t onlyIfChanged) {
  if (onlyIfChanged && SameTypeStyle(&gFSS, &gLastFSS)) return;
  // Recorded even when the keyboard is then left alone, so the next onlyIfChanged call compares
  // with this style.
  gLastFSS = gFSS;
  if (gLastFSS.size >= 0 && gLastFSS.family[0] != '*') oSetKbdFont(gLastFSS.family);
}

// ---- the dialog's sizes ----------------------------------------------------------------------

int32_t FSSDialogSize(int32_t mode, int32_t n, uint8_t relative, int32_t shownSize, bool* clamped) {
  *clamped = false;
  // A typed 4 becomes 6 and is reported as clamped.
  if (mode == 0) {
    int32_t size = n < 6 ? 6 : n > oMaximumSize ? oMaximumSize : n;
    *clamped = size != n;
    return size;
  }
  int32_t size = 0;
  // Relative sizes are stored as steps around -1000: 3 steps larger is -997, 3 steps smaller is
  // -1003.
  bool over = mode == 1 ? __builtin_sub_overflow(n, 1000, &size) : __builtin_sub_overflow(-1000, n, &size);
  // Adds the steps already shown. Starting from -998 (+2), 3 steps larger gives -997 + 2 = -995,
  // which is +5. The any and mixed values are negative too but hold no steps, so they are left
  // out.
  if (!over && relative && shownSize < 0 && shownSize != kSizeAny && shownSize != kSizeMixed)
    over = __builtin_sub_overflow(size, shownSize + 1000, &size);
  // A number too large to count in steps is clamped like any other.
  if (over) size = mode == 1 ? INT32_MAX : INT32_MIN;
  // For example, 80 steps larger gives -920, which is brought back to -950, or +50.
  const int32_t kept = size < -1020 ? -1020 : size > -950 ? -950 : size;
  *clamped = kept != size;
  return kept;
}

// ---- texts of a style ------------------------------------------------------------------------

std::string FormatFontName(const tsts* s) {
  if (s->family[0] == '*' || s->family[0] == '?') return {};
  const std::string name = s->family;
  const size_t n = name.size();
  if (n < 16) return name;
  // The tail starts at an even offset, so it has 5 or 6 characters: length 16 starts at 10 and
  // keeps 6, length 17 starts at 12 and keeps 5.
  return name.substr(0, 6) + ".." + name.substr((n - 5) & ~size_t{1});
}

static char Letter(int32_t i) {
  const char* letters = GetOneString(133, kProgramMessages);
  // A missing or too short letter message gives '?' instead of a read past its end.
  if (!letters || static_cast<int32_t>(std::strlen(letters)) <= i) return '?';
  return letters[i];
}

std::string FormatStyleBits(const tsts* s, uint8_t value) {
  std::string out;
  if (s->bold == value) out += Letter(0);
  const uint8_t slant = SlantOf(s->attributes);
  // Slant has several "on" forms, each with its own letter, so it cannot be compared with value
  // directly. Its "off" reuses letter 1, and asking for any other value yields no slant letter.
  if (value == 1) {
    if (slant == 1) out += Letter(1);
    if (slant == 3) out += Letter(8);
    if (slant == 4) out += Letter(7);
  } else if (value == 0 && slant == 0) {
    out += Letter(1);
  }
  // The order here is fixed by the message, whose letters 2 to 6 stand for these switches in turn.
  const uint8_t switches[] = {s->underline, s->outline, s->shadow, s->condense, s->extend};
  for (int32_t i = 0; i < 5; i++)
    if (switches[i] == value) out += Letter(2 + i);
  if (FurtherOf(s->attributes) == value) out += Letter(10);
  return out;
}

static std::string Message(int16_t n) {
  const char* m = GetOneString(n, kProgramMessages);
  // A std::string must not be built from a null pointer, so a missing message becomes empty text.
  return m ? m : "";
}

std::string FormatTypeStyle(const tsts* s) {
  std::string out = FormatFontName(s) + " ";
  char buf[32];
  if (s->size >= 0) {
    std::snprintf(buf, sizeof buf, "%d ", static_cast<int>(s->size));
    out += buf;
  } else if (s->size != kSizeAny && s->size != kSizeMixed) {
    // -997 prints as "+3", -1003 as "-3" and -1000 as "+0".
    std::snprintf(buf, sizeof buf, "%+d ", static_cast<int>(s->size + 1000));
    out += buf;
  }
  // A switch whose value is neither 1 nor 0 appears in neither list.
  const std::string on = FormatStyleBits(s, 1), off = FormatStyleBits(s, 0);
  if (!on.empty()) out += "(" + Message(135) + ":" + on + ")";
  if (!off.empty()) out += "[" + Message(136) + ":" + off + "]";
  if (s->abstractStyle) out += "<" + Message(134) + ">";
  return out;
}

std::string FSSBoxText(const DrawContext& dc) {
  const tsts& s = gFSS;
  std::string family = FormatFontName(&s);
  // Only the shown name changes; gFSS keeps the real family.
  if (family == "Symbol" && dc.style.oUseQurfet) family = "Qurfet";
  char size[32] = "";
  if (s.size >= 0)
    std::snprintf(size, sizeof size, "%d", static_cast<int>(s.size));
  else if (s.size != kSizeMixed)
    std::snprintf(size, sizeof size, "%+d", static_cast<int>(s.size + 1000));
  return family + " " + size + " " + FormatStyleBits(&s, 1);
}

void DrawFSSBox(DrawContext& dc, oGraphPort* port, const oZone* z, const oColor* colour, int32_t design) {
  if (!port || !z || (z->left == 0 && z->right == 0)) return;
  port->eraseZone(z);
  if (gFSS.size == -1) return;
  const bool large = design == 3 || design == 4;
  // The palette's font, with the selection's style on it unless that style's family has no
  // letters of its own to show (a symbol family, or none known).
  tsts font = dc.style.TheTypeStyles[0];
  tsts shown = gFSS;
  // Certified on a copy, because FSSBoxText below still formats gFSS as it stands.
  CertifyTypeStyle(&shown);
  const int16_t family = shown.family[0] == '*' || shown.family[0] == '?' ? -1 : mGetFontNum(shown.family);
  const char mapping = family >= 0 ? GetFontMapping(family) : 'm';
  if (mapping != 's' && mapping != '?') ImposeTypeStyle(dc, &font, &shown);
  // Set after imposing, or the selection's own size could replace the one that suits the box.
  font.size = large ? 28 : 14;
  // The clip belongs to the port and outlasts this call, so it is put back after drawing.
  const oZone savedClip = port->clipZone;
  port->clipToZone(z);
  // The baseline lies three quarters of the way down the box: top 0 and bottom 20 give 15.
  port->drawDeluxeString(FSSBoxText(dc).c_str(), eStyleFont(dc, &font), z->left + 4 * dc.style.oScreenOnePoint,
                         (3 * z->bottom + z->top) / 4, colour, 1);
  port->clipToZone(&savedClip);
}
