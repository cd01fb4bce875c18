// Text generation through the template strings of the current description.
#include "formats/text_generation.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "core/output_streams.h"
#include "core/program_folders.h"
#include "editor/cat_description.h"
#include "editor/echar.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "editor/ematrix.h"
#include "formats/expr_encoding.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/type_styles.h"

namespace {

// The generator's state lives from FormatAsText to the end of that generation; the style
// stack's storage stays for the next one.
struct Generator {
  oOStream* out = nullptr;
  // The first standard style of the context the generation was asked with: a character's
  // style is resolved against it.
  tsts main{};
  tsts current{};
  std::vector<tsts> stack;
  int32_t fontno = 1;
  oColor back{255, 255, 255, 255};
  uint8_t transparent = 1;
  // Where two-byte words went in the output, when the caller asked (see FormatAsText).
  std::vector<TwoByteRun>* twoByteRuns = nullptr;
};
Generator G;

void Put(char c) { G.out->putChar(c); }
void PutEntryLetter(int32_t entry) {
  Put('?');
  Put(static_cast<char>('a' + entry));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of a string after the character escapes only: "??", "?.", "?,", '?' with digits;
// any other '?' pair stays as its two characters, a final '?' as one.
std::string CharacterEscapes(const char* s) {
  std::string r;
  while (*s) {
    char c = *s++;
    if (c != '?') {
      r += c;
      continue;
    }
    if (!*s) {
      r += '?';
      break;
    }
    char d = *s;
    if (d == '?') {
      r += '?';
      ++s;
    } else if (d == '.') {
      r += '\n';
      ++s;
    } else if (d == ',') {
      r += '\t';
      ++s;
    } else if (IsDigit(d)) {
      int32_t v = 0;
      for (int32_t k = 0; k < 3 && IsDigit(*s); ++k) v = v * 10 + (*s++ - '0');
      r += static_cast<char>(v & 255);
    } else {
      r += '?';
    }
  }
  return r;
}

CatDescription* Cat() {
  if (!CurrentCAT) oError(kErrUnimplemented);
  return CurrentCAT;
}

// ---- callbacks ----------------------------------------------------------------------------------

// The node's child k, or null when it has none there.
eExpr* Child(eExpr* node, int32_t k) {
  return node && k >= 0 && k < node->count ? node->get(k) : nullptr;
}

void WriteChild(eExpr* node, int32_t k) {
  if (eExpr* c = Child(node, k))
    c->putText();
  else
    PutEntryLetter(k);
}

void WriteSubNode(eExpr* node, int32_t entry) { WriteChild(node, entry); }

void WriteThisNode(eExpr* node, int32_t entry) {
  if (node)
    node->putText();
  else
    PutEntryLetter(entry);
}

void WriteDim(eExpr* node, int32_t entry) {
  const eMatrix* m = static_cast<const eMatrix*>(node);
  G.out->putF("%d", static_cast<int>(entry == 0 ? m->rows : m->columns));
}

// A template's variant as its code carries it (bits 4-11; a fence of kind 9 adds bit 8), so
// that every class is written from its code alone.
int32_t CodeVariant(eExpr* node) {
  int32_t code = 0;
  static_cast<eTemplate*>(node)->getTCode(&code);
  return ((code >> 4) & 255) | (((code >> 12) & 15) == 9 ? 256 : 0);
}

int32_t FenceExtra(int32_t variant) { return (variant & 256) ? 32 : 0; }

void FenceFU(eExpr* node, int32_t entry) {
  if (entry != 0) return PutEntryLetter(entry);
  const int32_t v = CodeVariant(node);
  WriteBandString(0, 144 + (v & 15) + FenceExtra(v), WriteSubNode, node);
}

// Script templates: p = 1 with prescripts (bit 2), q = 2 unless bit 3, o = 2 with bit 1.
int32_t ScriptVariant(eExpr* node) { return CodeVariant(node); }
int32_t P(eExpr* n) { return (ScriptVariant(n) & 4) ? 1 : 0; }
int32_t Q(eExpr* n) { return (ScriptVariant(n) & 8) ? 0 : 2; }
int32_t O(eExpr* n) { return (ScriptVariant(n) & 2) ? 2 : 0; }
bool Empty(eExpr* node, int32_t k) {
  eExpr* c = Child(node, k);
  return !c || c->count == 0;
}

void OverUnderFU(eExpr* node, int32_t entry) {
  WriteChild(node, entry == 0 ? P(node) : entry + P(node) + Q(node));
}

// The base with its over-and-under scripts (bit 1), else the base alone.
void ScriptBase(eExpr* node) {
  if (ScriptVariant(node) & 2)
    WriteBandString(0, 9, OverUnderFU, node);
  else
    WriteChild(node, P(node));
}

void X1FU(eExpr* node, int32_t entry) {
  if (entry == 0) return ScriptBase(node);
  WriteChild(node, 2 + P(node));
}
void X2FU(eExpr* node, int32_t entry) {
  if (entry == 0) return ScriptBase(node);
  WriteChild(node, 1 + P(node));
}
void X3FU(eExpr* node, int32_t entry) {
  if (entry == 0) return ScriptBase(node);
  WriteChild(node, entry + P(node));
}

void SSFU(eExpr* node, int32_t entry) {
  if (entry != 0) return WriteChild(node, entry + P(node) + Q(node) + O(node));
  const int32_t p = P(node);
  if (ScriptVariant(node) & 8)
    ScriptBase(node);
  else if (Empty(node, 1 + p))
    WriteBandString(0, 11, X1FU, node);
  else if (Empty(node, 2 + p))
    WriteBandString(0, 13, X2FU, node);
  else
    WriteBandString(0, 12, X3FU, node);
}

void PreFU(eExpr* node, int32_t entry) {
  if (entry != 0) return WriteChild(node, 0);
  if (ScriptVariant(node) & 1)
    WriteBandString(0, 10, SSFU, node);
  else
    SSFU(node, 0);
}

// ---- structure writers -----------------------------------------------------------------------

void PutString(eExpr* s, int32_t start, int32_t end) {
  WriteBandString(0, start, nullptr, nullptr);
  for (int32_t i = 0; i < s->count; ++i)
    if (eExpr* c = s->get(i)) c->putText();
  WriteBandString(0, end, nullptr, nullptr);
}

void PutMatrix(eMatrix* m) {
  if (m->isGalley()) {
    // A galley: its paragraphs' lines, one line feed between two, no band string.
    for (int32_t r = 0; r < m->rows; ++r) {
      if (r > 0) Put('\n');
      if (eExpr* c = m->getMat(r, 0)) c->putText();
    }
    return;
  }
  WriteBandString(0, 120, WriteDim, m);
  for (int32_t r = 0; r < m->rows; ++r) {
    if (r > 0) WriteBandString(0, 122, nullptr, nullptr);
    for (int32_t c = 0; c < m->columns; ++c) {
      if (c > 0) WriteBandString(0, 121, nullptr, nullptr);
      if (eExpr* cell = m->getMat(r, c)) cell->putText();
    }
  }
  WriteBandString(0, 123, nullptr, nullptr);
}

int32_t FractionString(int32_t variant) {
  switch (variant) {
    case 1: return 0;
    case 2: return 2;
    case 5: return 4;
    case 6: return 1;
    case 7: return 3;
    default: return -1;
  }
}

int32_t IntegralString(int32_t v) {
  const int32_t bit5 = (v & 32) ? 1 : 0;
  if (v & 8) return 21;
  if (v & 128) return (v & 16) ? 22 : 23;
  if (v & 16) return 24 + bit5;
  return 26 + 2 * std::min(v & 15, 2) + bit5;
}

void PutTemplate(eTemplate* t) {
  if (dynamic_cast<eHeader*>(t)) return;
  int32_t code = 0;
  t->getTCode(&code);
  const int32_t v = CodeVariant(t);
  // A fraction is written by its own variant: those of no fraction style share their codes
  // with roots and overstrikes, and write nothing.
  if (auto* f = dynamic_cast<eFraction*>(t)) {
    if (int32_t n = FractionString(f->variant); n >= 0) WriteBandString(0, n, WriteSubNode, t);
    return;
  }
  switch ((code >> 12) & 15) {
    case 0:
      switch ((code >> 4) & 255) {
        case 3: return WriteBandString(0, Empty(t, 1) ? 5 : 6, WriteSubNode, t);
        case 4: return WriteBandString(0, 15, WriteSubNode, t);
        case 8: return WriteBandString(0, 7, WriteSubNode, t);
        default:
          if (int32_t n = FractionString(v); n >= 0) WriteBandString(0, n, WriteSubNode, t);
          return;
      }
    case 1:
    case 9: return WriteBandString(0, 128 + ((v >> 4) & 15) + FenceExtra(v), FenceFU, t);
    case 2: return WriteBandString(0, IntegralString(v), WriteSubNode, t);
    case 3:
      for (int32_t i = 0; i < t->count; ++i) WriteBandString(0, i == 0 ? 101 : 102, WriteThisNode, t->get(i));
      return WriteBandString(0, 103, nullptr, nullptr);
    case 4: return WriteBandString(0, 63 + (v & 15) + ((v & 32) ? 16 : 0), WriteSubNode, t);
    case 5:
      if (v & 4) return WriteBandString(0, 8, PreFU, t);
      if (v & 1) return WriteBandString(0, 10, SSFU, t);
      return SSFU(t, 0);
    case 6:
      for (int32_t i = 0; i < t->count; ++i)
        WriteBandString(0, i == 0 ? 16 : ((v >> i) & 1) ? 17 : 18, WriteThisNode, t->get(i));
      return WriteBandString(0, 19, nullptr, nullptr);
    case 7: return WriteBandString(0, (v & 16) ? 56 : 48, WriteSubNode, t);
    default: return;
  }
}

// ---- characters ----------------------------------------------------------------------------------

bool SameFamily(const tsts& a, const tsts& b) { return std::strcmp(a.family, b.family) == 0; }

// The switches a character writes before its text: family, then bold, italic and underline
// on or off; then its style becomes the current one and its character table is chosen.
void CharSwitches(eChar* c) {
  tsts own{};
  UnpackTypeStyle(&own, &c->style);
  tsts e = G.main;
  ImposeTypeStyle(&e, &own);
  const CatDescription* cat = Cat();
  if (!SameFamily(e, G.current))
    WriteBandString(0, SameFamily(e, cat->styles[0]) ? 98 : SameFamily(e, cat->styles[1]) ? 99 : 96,
                    nullptr, nullptr);
  const uint8_t was[3] = {G.current.bold, G.current.italic, G.current.underline};
  const uint8_t now[3] = {e.bold, e.italic, e.underline};
  for (int32_t k = 0; k < 3; ++k) {
    if (now[k] > was[k]) WriteBandString(0, 104 + 2 * k, nullptr, nullptr);
    if (now[k] < was[k]) WriteBandString(0, 105 + 2 * k, nullptr, nullptr);
  }
  G.current = e;
  // Character tables serve type styles 0 to 15: band 18 holds the function-name templates.
  G.fontno = 1;
  for (int32_t s = 0; s < 16; ++s)
    if (SameFamily(e, cat->styles[s])) {
      G.fontno = 2 + s;
      break;
    }
}

void PutWord(eWord* w) {
  CharSwitches(w);
  if (w->isAsian()) {
    if (G.twoByteRuns) {
      const std::string bytes(w->text(), static_cast<size_t>(w->length));
      G.twoByteRuns->push_back({G.out->count, w->length, bytes});
    }
    return G.out->putText(w->text(), w->length);
  }
  if (int32_t i = eFuncListPosition(w->text()); i >= 0) return WriteBandString(18, i, WriteWordText, w);
  WriteWordText(w, 0);
}

void PutPseudo(ePseudo* p) {
  CharSwitches(p);
  switch (p->code) {
    case 's': return WriteBandString(G.fontno, 32, nullptr, nullptr);
    case 'T': return WriteBandString(G.fontno, 9, nullptr, nullptr);
    case 't': return WriteBandString(0, 32, nullptr, nullptr);
    case '/': return WriteBandString(0, 33, nullptr, nullptr);
    case '\\': return WriteBandString(0, 34, nullptr, nullptr);
    case '-': return WriteBandString(0, 35, nullptr, nullptr);
    case '|': return WriteBandString(0, 36, nullptr, nullptr);
    case 'l': return WriteBandString(0, 37, nullptr, nullptr);
    case 'h': return WriteBandString(0, 38, nullptr, nullptr);
    default: return;
  }
}

// The encoding of node with the break string of band 0, into out.
void WriteNodeEncoding(oOStream* out, eExpr* node, uint8_t explicitMode) {
  const std::string brk = CharacterEscapes(Cat()->string(0, 119));
  WriteEncoding(out, node, brk.c_str(), G.back, G.transparent, 1, 0, explicitMode);
}

void WebEncoding(eExpr* node) {
  struct Holder {
    oOMemoryStream* s;
    ~Holder() { delete s; }
  } m{oNewOMemoryStream(256)};
  WriteNodeEncoding(m.s, node, 1);
  char* text = nullptr;
  int32_t length = 0;
  oOMemoryStream* s = m.s;
  m.s = nullptr;
  s->finish(text, length);
  std::unique_ptr<char, void (*)(char*)> owned(text, [](char* p) { _oDisposeMem(p); });
  for (int32_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '&': G.out->putString("&amp;"); break;
      case '<': G.out->putString("&lt;"); break;
      case '>': G.out->putString("&gt;"); break;
      case '"': G.out->putString("&quot;"); break;
      default: Put(text[i]);
    }
  }
}

void EmbedAttributes(eExpr* node) {
  // The node is measured on a context and a port of its own: an editor tree reads only the
  // ports and the shared style state from its context, so the windows' contexts stay as they
  // were and cannot change the measure.
  DrawContext measuring(TheDisplayStyle);
  std::unique_ptr<oMeasurePort> port{oNewMeasurePort(16, 0)};
  RetroSizeExpr(measuring, node, port.get());
  const std::string v = oNameAndVersion();
  const char* host = oGetString(634);
  const std::string h = host ? host : "";
  G.out->putF("\nMadeWith=\"%s https://%s/\"", v.c_str(), h.c_str());
  G.out->putF("\nwidth=%d height=%d align=center ", static_cast<int>(node->zone.right),
              static_cast<int>(2 * (node->zone.math + node->em / 4)));
  const ExprContext* ctx = TheExprContext;
  const bool clear = ctx ? ctx->transparent != 0 : G.transparent != 0;
  if (clear) {
    G.out->putString("bgcolor=#FFFFFF ");
    return;
  }
  const uint8_t r = ctx ? ctx->background[0] : G.back.red;
  const uint8_t g = ctx ? ctx->background[1] : G.back.green;
  const uint8_t b = ctx ? ctx->background[2] : G.back.blue;
  G.out->putF("bgcolor=#%02x%02x%02x ", r, g, b);
}

}  // namespace

void WriteBandString(int32_t band, int32_t number, TextCallback fu, eExpr* node) {
  const char* s = Cat()->string(band, number);
  if (band == 18)
    if (const char* label = std::strstr(s, "::")) s = label + 2;
  // The band's block stays in place while the string expands: no load runs inside a generation.
  while (*s) {
    const char c = *s++;
    if (c != '?') {
      Put(c);
      continue;
    }
    if (!*s) {
      Put('?');
      break;
    }
    const char d = *s++;
    if (d == '?') {
      Put('?');
    } else if (d == '.') {
      Put('\n');
    } else if (d == ',') {
      Put('\t');
    } else if (IsDigit(d)) {
      int32_t v = d - '0';
      for (int32_t k = 1; k < 3 && IsDigit(*s); ++k) v = v * 10 + (*s++ - '0');
      Put(static_cast<char>(v & 255));
    } else if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
      const int32_t entry = d >= 'a' ? d - 'a' : d - 'A';
      if (fu) {
        fu(node, entry);
      } else {
        Put('?');
        Put(d);
      }
    } else if (d == '{') {
      G.stack.push_back(G.current);
    } else if (d == '}') {
      if (G.stack.empty()) oError(kErrStyleStackEmpty);
      G.current = G.stack.back();
      G.stack.pop_back();
    } else {
      Put('?');
      Put(d);
    }
  }
}

char* FormatAsText(const DrawContext& dc, eExpr* root, oColor background, uint8_t transparent, int32_t* length,
                   std::vector<TwoByteRun>* twoByteRuns) {
  *length = 0;
  if (twoByteRuns) twoByteRuns->clear();
  G.twoByteRuns = twoByteRuns;
  G.back = background;
  G.transparent = transparent;
  G.main = dc.style.TheTypeStyles[0];
  G.current = G.main;
  G.stack.clear();
  if (G.stack.capacity() < 2) G.stack.reserve(2);
  G.fontno = 1;
  struct Holder {
    oOMemoryStream* s;
    ~Holder() {
      delete s;
      G.out = nullptr;
      G.twoByteRuns = nullptr;
    }
  } h{oNewOMemoryStream(256)};
  G.out = h.s;
  WriteBandString(0, 127, TTTFU, root);
  char* text = nullptr;
  oOMemoryStream* s = h.s;
  h.s = nullptr;
  s->finish(text, *length);
  return text;
}

void TTTFU(eExpr* node, int32_t entry) {
  switch (entry) {
    case 0: return node->putText();
    case 1: return WriteNodeEncoding(G.out, node, 0);
    case 2:
      if (!TextGeneration().postScript) oMissingHook("TextGeneration.postScript");
      return TextGeneration().postScript(node, G.out, G.back, G.transparent);
    case 3: return WebEncoding(node);
    case 4: return EmbedAttributes(node);
    default: return PutEntryLetter(entry);
  }
}

void WriteWordText(eExpr* word, int32_t) {
  const eWord* w = static_cast<const eWord*>(word);
  for (int32_t i = 0; i < w->length; ++i)
    WriteBandString(G.fontno, static_cast<uint8_t>(w->text()[i]), nullptr, nullptr);
}

void PutNodeText(eExpr* e) {
  if (e->isUFO()) return;
  if (e->isWord()) return PutWord(static_cast<eWord*>(e));
  if (auto* p = dynamic_cast<ePseudo*>(e)) return PutPseudo(p);
  if (auto* c = dynamic_cast<eChar*>(e)) return CharSwitches(c);
  if (e->isMatrix()) return PutMatrix(static_cast<eMatrix*>(e));
  if (e->isDxString()) return PutString(e, 114, 115);
  if (e->isString()) return PutString(e, 112, 113);
  if (e->isTemplate()) return PutTemplate(static_cast<eTemplate*>(e));
}

TextGenerationHooks& TextGeneration() {
  static TextGenerationHooks hooks;
  return hooks;
}

void InstallTextGeneration() { eHooks().putText = PutNodeText; }

char* FormatAsPlainText(const DrawContext& dc, eExpr* root, oColor background, uint8_t transparent, int32_t* length,
                        std::vector<TwoByteRun>* twoByteRuns) {
  if (!CurrentCAT) oError(kErrUnimplemented);
  oFilename name;
  oGetVornTextCat(name);
  CurrentCAT->loadCATFile(oNewIFileStream(name));
  return FormatAsText(dc, root, background, transparent, length, twoByteRuns);
}

std::string GeneratedTextToUtf8(const char* text, int32_t length, const std::vector<TwoByteRun>& runs) {
  std::string out;
  int32_t at = 0;
  auto roman = [&](int32_t end) {
    if (end > at) out += oMacRomanToUtf8(std::string_view(text + at, static_cast<size_t>(end - at)));
    at = std::max(at, end);
  };
  for (const TwoByteRun& r : runs) {
    if (r.start < at || r.start > length) continue;
    roman(r.start);
    const int32_t end = std::min(length, r.start + r.length);
    for (size_t i = 0; i + 1 < r.bytes.size(); i += 2) {
      // The units are in memory order, as the word keeps them.
      uint16_t unit;
      std::memcpy(&unit, r.bytes.data() + i, 2);
      char buf[6];
      // A unit that is half of a pair (only a word read from an older file can hold one) has
      // no character of its own.
      const gunichar u = unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
      out.append(buf, static_cast<size_t>(g_unichar_to_utf8(u, buf)));
    }
    at = end;
  }
  roman(length);
  return out;
}

std::string FormatAsPlainUtf8(const DrawContext& dc, eExpr* root, oColor background, uint8_t transparent) {
  std::vector<TwoByteRun> runs;
  int32_t length = 0;
  char* text = FormatAsPlainText(dc, root, background, transparent, &length, &runs);
  struct Block {
    char* p;
    ~Block() {
      if (p) _oDisposeMem(p);
    }
  } block{text};
  return text ? GeneratedTextToUtf8(text, length, runs) : std::string();
}
