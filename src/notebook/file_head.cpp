// The head of a notebook file and the writer of a whole notebook: records v (version), w
// (window) and f (preferences), then the statements and the end record.
#include "notebook/file_head.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/charset.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/file_read.h"
#include "notebook/file_records.h"
#include "notebook/infix_text.h"
#include "notebook/key_handlers.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "platform/scroll_pane.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/prefs.h"

namespace {

constexpr int32_t kLineRoom = 45;
constexpr const char* kDefaultWindowRecord = "~w143 5 289 549 0 0 0 0 ";
// The version this program reads and writes when its version message does not start with a
// three-part version number; at least the newest oldest-version the writer can ask for.
constexpr const char* kBuiltInVersion = "3.0.0";

[[noreturn]] void BadData() { oError(kErrBadFileData); }

// Past the line feed that ends the record, unless the last field read was ended by it.
void SkipToLineEnd(NotebookReader& in) {
  if (in.lastFieldEnd == '\n' || in.lastFieldEnd < 0) return;
  for (int c = in.NextChar(); c != '\n'; c = in.NextChar())
    if (c < 0) return;
}

const char* VersionMessage() {
  const char* m = GetOneString(630, kProgramMessages);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (m != nullptr && strlen(m) >= 5 && digit(m[0]) && digit(m[2]) && digit(m[4])) return m;
  return kBuiltInVersion;
}

int Flag(uint8_t b) { return b ? 1 : 0; }

// Short fields are written as their low 16 bits, as the reader's field width takes them.
int S(int32_t v) { return static_cast<int16_t>(v); }

// A string field and its blank, in a form LayoutString reads back as the same text: in double
// quotes (always when quoted is set, and for an empty text or one with a blank), else as a bare
// word. Quoted text has no escape for a quote, so a text holding one goes bare when it can (no
// blank, no quote in first place); when it cannot, its quotes are left out, the nearest text
// the field can hold, rather than a record that does not read back.
void PutString(NotebookWriter& out, const char* text, bool quoted) {
  const bool blank = text[0] == 0 || strchr(text, ' ') != nullptr;
  const bool quote = strchr(text, '"') != nullptr;
  if (quote && !blank && text[0] != '"') {
    out.putF("%s ", text);
    return;
  }
  if (!quoted && !blank && !quote) {
    out.putF("%s ", text);
    return;
  }
  std::string kept;
  for (const char* t = text; *t != 0; ++t)
    if (*t != '"') kept.push_back(*t);
  out.putF("\"%s\" ", kept.c_str());
}

void PutName(NotebookWriter& out, const char* name) { PutString(out, name, false); }

void PutPattern(NotebookWriter& out, const char* pattern) {
  out.putChar('"');
  int32_t count = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(pattern); *p != 0; ++p) {
    uint8_t b = *p;
    if (b >= 0x20 && b != '\\' && b != '"') {
      out.putChar(static_cast<char>(b));
      count += 1;
    } else {
      out.putChar('\\');
      out.putChar(static_cast<char>('a' + (b >> 4)));
      out.putChar(static_cast<char>('a' + (b & 15)));
      count += 3;
    }
    if (count > 60) {
      out.put("\\\n");
      count = 0;
    }
  }
  out.put("\"\n");
}

// The fields a reader fills when a record ends early (older records): line 7, then line 6
// (fields 50-60), then line 5 (fields 43-49).
void DefaultLine7(Prefs* p) {
  DefaultNumIntPrefs(p);
  p->graphSaving = 1;
  p->enterKeyFlags = 0;
  p->spareSetting3 = 2;
  p->textCopySwitch = 0;
  p->symbolFontSwitch = 0;
  p->psFontSettings[0] = p->psFontSettings[1] = 0;
  p->spareSwitch2 = 0;
  p->graphPictSwitch = 0;
  p->printStyle = 0;
}

// The next field of the record's last line into buf, or false when the line ends first (the
// numeric-integration fields are missing from files written before they were kept).
bool FieldOnLine(NotebookReader& in, char* buf, int32_t size) {
  if (in.lastFieldEnd == '\n' || in.lastFieldEnd < 0) return false;
  int c = in.NextChar();
  while (c == ' ' || c == '\r') c = in.NextChar();
  if (c == '\n' || c < 0) {
    in.lastFieldEnd = c;
    return false;
  }
  in.UnGetChar(c);
  in.LayoutFields(buf, 1, size);
  return true;
}

// The numeric-integration settings, in the first five of the last line's reserved fields: the
// tolerances of nesting levels 1, 2 and 3 or more, then the most and the fewest halvings. A
// field that is '?', or holds what the Numeric Integration dialog would not take, leaves the
// notebook's default.
void ReadNumIntFields(NotebookReader& in, Prefs* p) {
  DefaultNumIntPrefs(p);
  char field[40];
  for (int32_t i = 0; i < 3; ++i) {
    if (!FieldOnLine(in, field, sizeof field)) return;
    if (field[0] == '?') continue;
    const double t = StringToReal(field);
    if (t >= oROUNDOFFERROR && t <= 0.5) p->numIntTolerances[i] = t;
  }
  int32_t levels[2] = {p->numIntLevels, p->numIntMinLevels};
  for (int32_t& l : levels) {
    if (!FieldOnLine(in, field, sizeof field)) break;
    if (field[0] == '?') continue;
    const double v = StringToReal(field);
    if (v >= 0 && v <= kMaxNumIntLevels && v == static_cast<int32_t>(v)) l = static_cast<int32_t>(v);
  }
  p->numIntLevels = levels[0];
  p->numIntMinLevels = std::min(levels[1], levels[0]);
}

void DefaultLine6(Prefs* p) {
  p->autoSave = 0;
  p->spareSetting1 = -1;
  p->axesThroughZero = 0;
  p->graphMenuSwitch = 0;
  p->spareSetting2 = -1;
  for (int32_t& v : p->spareSettings) v = -1;
  p->knowledgeSwitch = 1;
  p->liveUpdate = 1;
  DefaultLine7(p);
}

void DefaultLine5(Prefs* p) {
  p->keyCommands[0] = kCmdNewMathStatement;
  p->keyCommands[1] = kCmdNewTextComment;
  p->keyCommands[2] = kCmdNewRowOrField;
  p->keyCommands[3] = kCmdNewTextComment;
  p->reManipulate = 1;
  p->overlays[0] = p->overlays[1] = p->overlays[2] = 1;
  p->rulerMode = 0;
  p->rulerUnits = 0;
  p->colour = oColor{128, 64, 128, 255};
  DefaultLine6(p);
}

char FamilyMapping(const char* family) {
  char m = NotebookHooks().FontMapping ? NotebookHooks().FontMapping(family) : 'f';
  return m == 'i' || m == 'm' ? m : 'f';
}

int EscapeDigit(int c) {
  if (c < 'a' || c > 'p') BadData();
  return c - 'a';
}

// Fields 35 and 36: the mapping letter and the header pattern.
void ReadPattern(NotebookReader& in, Prefs* p) {
  char m = FamilyMapping(p->fontFamily);
  int c = in.NextChar();
  if (c == '\n') oError(kErrNoMappingLetter);
  if (c < 0) BadData();
  if (c == 'i' || c == 'm' || c == 'f') {
    // 100 bytes written as escapes with their line breaks fit in 400 characters.
    char text[400];
    in.LayoutString(text, sizeof text);
    int32_t n = 0;
    constexpr int32_t kMax = static_cast<int32_t>(sizeof p->headerPattern) - 1;
    for (const char* t = text; *t != 0 && n < kMax; ++t) {
      if (*t != '\\') {
        p->headerPattern[n++] = *t;
        continue;
      }
      if (t[1] == '\n') {
        ++t;
        continue;
      }
      if (t[1] == 0 || t[2] == 0) BadData();
      auto b = static_cast<uint8_t>(EscapeDigit(static_cast<uint8_t>(t[1])) * 16 + EscapeDigit(static_cast<uint8_t>(t[2])));
      if (c == 'i' && m == 'm') b = TranslateForeignChar(b);
      p->headerPattern[n++] = static_cast<char>(b);
      t += 2;
    }
    p->headerPattern[n] = 0;
    return;
  }
  in.UnGetChar(c);
  char text[100];
  in.LayoutString(text, sizeof text);
  if (strcmp(text, "?") == 0) {
    const char* standard = GetOneString(599, kProgramMessages);
    snprintf(text, sizeof text, "%s", standard != nullptr ? standard : "");
  }
  snprintf(p->headerPattern, sizeof p->headerPattern, "%s", text);
}

void ReadPrefsFields(NotebookReader& in, Prefs* p) {
  char word[256];
  in.GetShort(-1, 32);
  for (int32_t& s : p->fontSizes) s = in.GetShort(3, 16000);
  in.GetShort(0, 1);
  p->iconMode = in.GetShort(0, 4);
  if (p->iconMode == 1) p->iconMode = 3;
  p->palette = in.GetShort(0, 4);
  p->autoSimplify = static_cast<uint8_t>(in.GetShort(0, 1));
  p->autoCasing = static_cast<uint8_t>(in.GetShort(0, 1));
  for (int k = 0; k < 3; ++k) in.LayoutString(word, sizeof word);
  in.LayoutString(p->fontFamily, sizeof p->fontFamily);
  for (int k = 0; k < 3; ++k) in.GetShort(-1, 16000);
  p->postScriptInPict = static_cast<uint8_t>(in.GetShort(0, 1));
  in.GetShort(-1, 2);
  p->fortranish = static_cast<uint8_t>(in.GetShort(0, 1));
  int32_t spare = in.GetShort(-1, 1);
  p->spareSwitch = static_cast<uint8_t>(spare == -1 ? 1 : spare);

  in.LayoutString(p->secondFamily, sizeof p->secondFamily);
  p->secondSize = in.GetShort(2, 16000);
  in.GetShort(-1, 255);
  in.GetLong(0, 16777215);
  int32_t digits = in.GetShort(1, 19);
  p->displayedDigits = digits > 15 || digits == 14 ? 15 : digits;
  p->autoCollapse = static_cast<uint8_t>(in.GetShort(0, 1));
  in.LayoutString(p->realConstName, sizeof p->realConstName);
  in.LayoutString(p->intConstName, sizeof p->intConstName);
  p->nextConstNumber = in.GetLong(0, 999999999);
  p->graphPictScreenRes = static_cast<uint8_t>(in.GetShort(0, 1));
  p->manualRedraw = static_cast<uint8_t>(in.GetShort(0, 1));
  p->italicNames = static_cast<uint8_t>(in.GetShort(0, 2));
  in.LayoutString(p->otherConstName, sizeof p->otherConstName);
  if (p->otherConstName[0] == '?') p->otherConstName[0] = 'k';
  int32_t width = in.GetShort(10, 32000);
  p->commentWidth = width <= 19 ? 468 : width;

  ReadPattern(in, p);

  in.GetShort(-2, 10);
  p->showSteps = static_cast<uint8_t>(in.GetShort(0, 1));
  p->keyCommands[0] = in.GetShort(0, 32767);
  if (p->keyCommands[0] == 0) {
    DefaultLine5(p);
    SkipToLineEnd(in);
    return;
  }
  for (int k = 1; k < 4; ++k) p->keyCommands[k] = in.GetShort(0, 32767);
  p->reManipulate = static_cast<uint8_t>(in.GetShort(0, 1));
  for (uint8_t& o : p->overlays) o = static_cast<uint8_t>(in.GetShort(0, 1));
  p->rulerMode = static_cast<uint8_t>(in.GetShort(0, 1));
  p->rulerUnits = in.GetShort(0, 3);

  int32_t colour = in.GetLong(-1, 16777215);
  if (colour == -1) {
    p->colour = oColor{128, 64, 128, 255};
  } else {
    oUnpackColor(&p->colour, static_cast<uint32_t>(colour), kConfPacked);
    p->colour.alpha = 255;
  }
  int32_t autoSave = in.GetShort(-1, 1);
  if (autoSave == -1) {
    DefaultLine6(p);
    SkipToLineEnd(in);
    return;
  }
  p->autoSave = static_cast<uint8_t>(autoSave);
  p->spareSetting1 = in.GetShort(-1, 1023);
  p->axesThroughZero = static_cast<uint8_t>(in.GetShort(0, 1));
  in.GetShort(0, 1);
  p->graphMenuSwitch = 0;
  p->spareSetting2 = in.GetShort(-100, 100);
  for (int k : {0, 2, 1, 3}) p->spareSettings[k] = in.GetShort(-1, 1000);
  p->knowledgeSwitch = static_cast<uint8_t>(in.GetShort(0, 1));

  p->liveUpdate = static_cast<uint8_t>(in.GetShort(0, 1));
  int32_t graphSaving = in.GetShort(-1, 3);
  if (graphSaving == -1) {
    DefaultLine7(p);
    SkipToLineEnd(in);
    return;
  }
  p->graphSaving = static_cast<uint8_t>(graphSaving);
  p->enterKeyFlags = static_cast<uint8_t>(in.GetShort(0, 31));
  int32_t spare3 = in.GetShort(-1, 7);
  p->spareSetting3 = static_cast<uint8_t>(spare3 == -1 ? 2 : spare3);
  p->textCopySwitch = static_cast<uint8_t>(in.GetShort(0, 1));
  p->symbolFontSwitch = static_cast<uint8_t>(in.GetShort(0, 1));
  TheDisplayStyle.oUseQurfet = p->symbolFontSwitch;  // the symbol font choice takes effect as it is read
  for (int32_t& s : p->psFontSettings) s = in.GetShort(0, 3);
  p->spareSwitch2 = static_cast<uint8_t>(in.GetShort(0, 1));
  p->graphPictSwitch = static_cast<uint8_t>(in.GetShort(0, 1));
  p->printStyle = in.GetShort(0, 1);
  in.GetShort(0, 1);
  p->spareSwitch3 = 0;
  ReadNumIntFields(in, p);
  SkipToLineEnd(in);
}

// Turns back the second header string of older files: each character was raised by a shift
// that cycles with its position, digits by half as much.
void UnscrambleSecond(const char* field, char* out) {
  static const int kShift[4] = {3, 1, 4, 1};
  int32_t n = 0;
  for (int32_t i = 0; field[i] != 0 && field[i] != ' ' && field[i] != '\n' && field[i] != '\r' &&
                      static_cast<uint8_t>(field[i]) != 0xFF && n < kHeaderStringSize - 1;
       ++i) {
    auto c = static_cast<uint8_t>(field[i]);
    int shift = kShift[i % 4];
    if (c >= '0' + 4 && c <= '9' + 4) shift = (shift + 1) / 2;
    out[n++] = static_cast<char>(c - shift);
  }
  out[n] = 0;
}

// The first header string of older files: two characters a byte, four bits each, each raised
// by an offset that cycles with its position.
void UnscrambleFirst(const char* field, char* out) {
  static const int kOffset[8] = {'A', 'C', 'E', 'G', 'B', 'D', 'F', 'H'};
  int32_t n = 0, k = 0;
  for (int32_t i = 0; field[i] != 0 && field[i] != ' ' && field[i] != '\n' && field[i] != '\r' &&
                      static_cast<uint8_t>(field[i]) != 0xFF;
       i += 2) {
    int hi = static_cast<uint8_t>(field[i]) - kOffset[k++ % 8];
    if (field[i + 1] == 0) BadData();
    int lo = static_cast<uint8_t>(field[i + 1]) - kOffset[k++ % 8];
    if (hi < 0 || hi > 15 || lo < 0 || lo > 15) BadData();
    if (n < kHeaderStringSize - 1) out[n++] = static_cast<char>(hi * 16 + lo);
  }
  out[n] = 0;
}

}  // namespace

int32_t OwnVersionNumber() {
  const char* m = VersionMessage();
  return (m[0] - '0') * 100 + (m[2] - '0') * 10 + (m[4] - '0');
}

void OwnVersionText(char* out, int32_t size) {
  const char* m = VersionMessage();
  std::string text{m[0], m[2], m[4]};
  for (const char* p = m + 5; *p != 0 && *p != ' '; ++p) text.push_back(*p);
  snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

int16_t goan(Obj** node, int16_t oldest) {
  if (node == nullptr) return oldest;
  // Every node of the notebook, walked without recursion (TravObj): saving must not fail on a
  // deep tree.
  TravObj(
      node,
      [](Obj** n, void* data) {
        uint8_t k = (*n)->type;
        bool newer = k == oKind::Tag || k == oKind::FieldPlot;
        if (k == oKind::ScatterPlot && (*n)->count > FirstSubObj(n) + 1) {
          Obj** second = SubObj(n, FirstSubObj(n) + 1);
          while (second != nullptr && (*second)->type == oKind::Parens && (*second)->count > 0) second = SubObj(second, 0);
          newer = second != nullptr && ((*second)->type == oKind::Product || (*second)->type == oKind::Matrix);
        }
        auto* at = static_cast<int16_t*>(data);
        if (newer) *at = std::max<int16_t>(*at, 300);
      },
      [](Obj**, void*) {}, &oldest);
  return oldest;
}

int16_t GetOldAppNumber(const Notebook* notebook) {
  if (notebook == nullptr || notebook->mainTheory == nullptr) return 200;
  return goan(notebook->mainTheory);
}

void WriteOutPrefs(NotebookWriter& out, const Prefs* p) {
  out.putF("~f? %d %d %d\n", S(p->fontSizes[0]), S(p->fontSizes[1]), S(p->fontSizes[2]));
  out.putF("? %d %d %d %d ? ? ? ", S(p->iconMode), S(p->palette), Flag(p->autoSimplify), Flag(p->autoCasing));
  PutString(out, p->fontFamily, true);
  out.putF("? ? ? %d ? %d %d\n", Flag(p->postScriptInPict), Flag(p->fortranish), Flag(p->spareSwitch));
  out.putF("\"Times\" 12 ? ? %d %d ", S(p->displayedDigits), Flag(p->autoCollapse));
  PutName(out, p->realConstName);
  PutName(out, p->intConstName);
  out.putF("%d %d %d %d ", p->nextConstNumber, Flag(p->graphPictScreenRes), Flag(p->manualRedraw),
                  static_cast<int>(p->italicNames));
  PutName(out, p->otherConstName);
  out.putF("%d\n", S(p->commentWidth));
  out.putChar(FamilyMapping(p->fontFamily));
  PutPattern(out, p->headerPattern);
  out.putF("? %d %d %d %d %d %d %d %d %d %d %d\n", Flag(p->showSteps), S(p->keyCommands[0]),
                  S(p->keyCommands[1]), S(p->keyCommands[2]), S(p->keyCommands[3]), Flag(p->reManipulate),
                  static_cast<int>(p->overlays[0]), static_cast<int>(p->overlays[1]),
                  static_cast<int>(p->overlays[2]), Flag(p->rulerMode), S(p->rulerUnits));
  out.putF("%d %d %d %d %d %d %d %d %d %d %d\n",
                  static_cast<int32_t>(oPackColor(&p->colour, kConfPacked) & 0xFFFFFF), Flag(p->autoSave),
                  S(p->spareSetting1), Flag(p->axesThroughZero), Flag(p->graphMenuSwitch), S(p->spareSetting2),
                  S(p->spareSettings[0]), S(p->spareSettings[2]), S(p->spareSettings[1]), S(p->spareSettings[3]),
                  Flag(p->knowledgeSwitch));
  out.putF("%d %d %d %d %d %d %d %d %d %d %d %d ", Flag(p->liveUpdate),
                  static_cast<int>(p->graphSaving), static_cast<int>(p->enterKeyFlags),
                  static_cast<int>(p->spareSetting3), Flag(p->textCopySwitch), Flag(p->symbolFontSwitch),
                  p->psFontSettings[0] != 0 ? 1 : 0, p->psFontSettings[1] != 0 ? 1 : 0, Flag(p->spareSwitch2),
                  Flag(p->graphPictSwitch), p->printStyle != 0 ? 1 : 0, Flag(p->spareSwitch3));
  // The numeric-integration settings take the first five reserved fields, each '?' while it
  // has its default (so that a notebook that never changed them is written as before); readers
  // that do not know them skip them with the rest of the line.
  Prefs defaults;
  DefaultNumIntPrefs(&defaults);
  for (int32_t i = 0; i < 3; ++i) {
    char text[40] = "?";
    if (p->numIntTolerances[i] != defaults.numIntTolerances[i]) FormatReal(p->numIntTolerances[i], text, true, 1);
    out.putF("%s ", text);
  }
  const auto level = [](int32_t v, int32_t standard) { return v == standard ? std::string("?") : std::to_string(v); };
  out.putF("%s %s ? ? \n", level(p->numIntLevels, defaults.numIntLevels).c_str(),
           level(p->numIntMinLevels, defaults.numIntMinLevels).c_str());
}

void rdPrefs(NotebookReader& in, Sel* place) {
  Prefs* p = WorkingPrefs() != nullptr ? WorkingPrefs() : WorkingNotebook() != nullptr ? &WorkingNotebook()->prefs : nullptr;
  if (p == nullptr) BadData();
  ReadPrefsFields(in, p);
  PrecalcFonts(p, 1);
  Select(place->obj, place->where);
  if (p->symbolFontSwitch) PrefsChanged();
}

void WriteOutFile(NotebookWriter& out, oScrollPane* view, Notebook* notebook) {
  Obj** main = notebook->mainTheory;
  const int16_t oldest = GetOldAppNumber(notebook);
  char version[64];
  OwnVersionText(version, sizeof version);
  out.putF("~v%s %d\n", version, static_cast<int>(oldest));
  out.conclusionSteps = 1;
  out.graphCaches = notebook->prefs.graphSaving & 1;
  if (view != nullptr) {
    oZone w{};
    view->getLocation(&w);
    // The scroll position and the visible size in pixels of the panorama.
    int32_t top = std::max(0, view->portZone.top), left = std::max(0, view->portZone.left);
    out.putF("~w%d %d %d %d ", w.top, w.left, w.bottom - w.top, w.right - w.left);
    out.putF("%d %d %d %d ", top, std::max(0, view->panoHeight - view->portHeight), left,
                    std::max(0, view->panoWidth - view->portWidth));
  } else {
    out.put(kDefaultWindowRecord);
  }
  WriteOutPrefs(out, &notebook->prefs);
  out.lineBreakAt = out.count() + kLineRoom;
  out.displayedDigits = 0;
  if (main != nullptr) PutObj(out, main, 0);
  out.put("~e\n");
}

void ReadVersion(NotebookReader& in) {
  int32_t v = in.GetShort(0, 4000);
  in.version = v;
  int32_t oldest = v > 199 ? in.GetShort(0, 999) : 163;
  int32_t own = OwnVersionNumber();
  if (own >= v && v <= 99) oErrorDialog(kErrFileTooOld);
  if (own < v && oldest > own) oErrorDialog(kErrFileTooNew);
  in.version100 = v == 100 ? 1 : 0;
  in.version110 = v <= 110 ? 1 : 0;
  in.version150 = v <= 150 ? 1 : 0;
  RetroGradePrecedence(in.version150);
}

void ReadVersionAndName(NotebookReader& in, char* header1, char* header2) {
  ReadVersion(in);
  header1[0] = 0;
  header2[0] = 0;
  for (;;) {
    int c = in.NextChar();
    if (c < 0) return;
    if (c == '~') {
      in.UnGetChar(c);
      return;
    }
    char field[112];
    if (c == '#') {
      in.LayoutFields(field, 1, 104);
      UnscrambleSecond(field, header2);
    } else if (c == '$') {
      in.LayoutFields(field, 1, 104);
      UnscrambleFirst(field, header1);
    }
  }
}

void ReadWinInfo(NotebookReader& in, oZone* window, oPoint* scroll, oPoint* panorama) {
  // The figures only say how the window was left: a notebook taller or wider than the scroll
  // range, or a window on a screen larger than this one, still opens, with the figures brought
  // into range.
  int32_t top = in.GetClamped(-2000, 5000);
  int32_t left = in.GetClamped(-2000, 5000);
  int32_t height = in.GetClamped(-2000, 5000);
  int32_t width = in.GetClamped(-2000, 5000);
  window->top = top;
  window->left = left;
  window->bottom = top + height;
  window->right = left + width;
  scroll->v = in.GetClamped(0, 10000000);
  panorama->v = std::max(1, in.GetClamped(0, 10000000));
  scroll->h = in.GetClamped(0, 10000000);
  panorama->h = std::max(1, in.GetClamped(0, 10000000));
}

void rdVersion(NotebookReader& in, Sel* place) {
  char h1[kHeaderStringSize] = {}, h2[kHeaderStringSize] = {};
  ReadVersionAndName(in, h1, h2);
  if (WorkingNotebook() != nullptr) {
    if (WorkingNotebook()->headerString1) snprintf(WorkingNotebook()->headerString1, kHeaderStringSize, "%s", h1);
    if (WorkingNotebook()->headerString2) snprintf(WorkingNotebook()->headerString2, kHeaderStringSize, "%s", h2);
  }
  Select(place->obj, place->where);
}

void rdWinInfo(NotebookReader& in, Sel* place) {
  oZone z{};
  oPoint s{}, p{};
  ReadWinInfo(in, &z, &s, &p);
  Select(place->obj, place->where);
}
