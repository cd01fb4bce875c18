// The writer of the printable expression encoding.
#include <cstring>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/not_built.h"
#include "core/output_streams.h"
#include "core/picture_records.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "formats/expr_encoding.h"
#include "formats/expr_encoding_state.h"
#include "platform/fonts.h"
#include "typeset/display_metrics.h"

// Turns an expression tree into one run of printable text that begins with ]|Expr|[ and ends with
// ]|[. WriteEncoding resets the running state and writes the header. EncodeItem then walks the
// tree depth first, each node writing the nudge, colour and style marks it needs before its own
// text, and WriteCohorts lists the links between strings afterwards. The stream, the family table
// and the last-written values are globals, so one write must finish before another begins, and a
// new running value needs its reset in WriteEncoding.
oOStream* encTextStream = nullptr;
uint8_t MakeDefaultExplicit = 0;

namespace enc {
std::string famtab[kMaxEncodingFamilies];
char famMap[kMaxEncodingFamilies];
int32_t nfamilies = 0;
tsts curtypestyle;

// Clearing stops at nfamilies because later entries are not in use. famMap keeps its old bytes,
// which stylePrefix overwrites before it counts an entry.
void resetFamilies() {
  for (int32_t i = 0; i < nfamilies; ++i) famtab[i].clear();
  nfamilies = 0;
}
}  // namespace enc

// The table is built on the first call, so a hook can be installed while other globals are still
// being constructed.
EncodingNodeHooks& EncodingNodes() {
  static EncodingNodeHooks hooks;
  return hooks;
}

namespace {
std::string breakerString;
// The stream's count when the current line began. The line's length is the difference, so it also
// works on a stream that already holds other text.
int32_t StartOfThisLine = 0;
int32_t curtweakX = 0, curtweakY = 0;
uint8_t curcolorbyte = 0;
// packStyle never gives a negative number, so -1 makes the first character write its style even
// when that packs to 0.
int32_t curstyle = -1;
// The first standard style of the context the write was asked with; explicit writes resolve
// against it.
tsts mainStyle{};

void put(char c) { encTextStream->putChar(c); }
void putInt(int32_t v) { encTextStream->putInt(v); }
void putTag(char letter) {
  put('`');
  put(letter);
}

// Mapping letter of a family name: 'm' Mac Roman, 'i' Latin-1, others. A family this system
// lacks holds text in the program's own character set.
char mappingOf(const char* family) {
  const int16_t number = mGetFontNum(family);
  return number < 0 ? 'm' : GetFontMapping(number);
}

// Packed style; attribute bit 3 would share bit 5 with underline, so it is never written.
int32_t packStyle(const tsts& t) {
  // The fields start at bits 0, 2, 5, 7, 9, 11, 13 and 15. Bold 1 with underline 1 gives 1 + 32 =
  // 33.
  const int32_t a = t.attributes;
  return (t.bold & 3) | ((a & 7) << 2) | ((t.underline & 3) << 5) | ((t.outline & 3) << 7) |
         ((t.shadow & 3) << 9) | ((t.condense & 3) << 11) | ((t.extend & 3) << 13) |
         (((a >> 4) & 7) << 15);
}

void putFamilyName(const std::string& name) {
  for (const char ch : name) {
    const uint8_t c = static_cast<uint8_t>(ch);
    // One of ~, | and ^ ends a name and tells its mapping, so none may appear inside it. The first
    // two lie above 0x7A, so only ^ needs its own test. Escaped bytes go out signed: 0xE9 becomes
    // { and the number -23.
    if (c < 0x20 || c > 0x7A || c == '^') {
      put('{');
      putInt(static_cast<int8_t>(c));
    } else {
      put(ch);
    }
  }
}

void putBreak() {
  if (!breakerString.empty()) {
    put('|');
    encTextStream->putString(breakerString.c_str());
    put('|');
  }
  // Moved on even when there is no break text, or every later node would ask for a break again.
  StartOfThisLine = encTextStream->count;
}

void commonPrefix(eExpr* e) {
  if (encTextStream->count - StartOfThisLine > 60) putBreak();
  // The pair is repeated before every nudged node: a reader applies it to one node only.
  if (e->nudgeX != 0 || e->nudgeY != 0 || e->nudgeX != curtweakX || e->nudgeY != curtweakY) {
    put('@');
    putInt(e->nudgeX);
    putInt(e->nudgeY);
    curtweakX = e->nudgeX;
    curtweakY = e->nudgeY;
  }
  if (e->color != curcolorbyte) {
    putTag('f');
    putInt(e->color);
    put('}');
    curcolorbyte = e->color;
  }
  oTakeABreath();
}

// Compares the raw style with the last raw style, but writes the resolved one in explicit mode.
// The raw value must be the one remembered: with the resolved one, a repeated default would look
// like a change at each character.
void stylePrefix(eChar* c) {
  tsts t;
  UnpackTypeStyle(&t, &c->style);
  const tsts& main = mainStyle;
  const bool explicitMode = MakeDefaultExplicit != 0;
  if (std::strcmp(t.family, enc::curtypestyle.family) != 0) {
    const bool any = t.family[0] == '*';
    // A family starting with * defers to the main style. Explicit mode writes the main family's
    // name, otherwise the star name itself goes out; the mapping letter comes from the main family
    // either way.
    const std::string name = any && explicitMode ? main.family : t.family;
    int32_t i = 0;
    while (i < enc::nfamilies && enc::famtab[i] != name) ++i;
    // A family is defined once, at its first use, and later uses write only its number. With two
    // families known, a third is defined as number 2 and then selected with : and 2.
    if (i == enc::nfamilies) {
      if (enc::nfamilies >= kMaxEncodingFamilies) oError(kErrTooManyFamilies);
      const char map = mappingOf(any ? main.family : t.family);
      enc::famtab[i] = name;
      enc::famMap[i] = map;
      ++enc::nfamilies;
      put('"');
      putInt(i);
      putFamilyName(name);
      put(map == 'm' ? '~' : map == 'i' ? '|' : '^');
    }
    put(':');
    putInt(i);
    std::memcpy(enc::curtypestyle.family, t.family, sizeof t.family);
  }
  if (t.size != enc::curtypestyle.size) {
    int32_t size = t.size;
    if (explicitMode) {
      tsts resolved = main;
      ImposeSize(&resolved, &t);
      size = resolved.size;
    }
    put(';');
    putInt(size);
    enc::curtypestyle.size = t.size;
  }
  int32_t packed = packStyle(t);
  if (packed != curstyle) {
    if (explicitMode) {
      tsts resolved = main;
      ImposeStyle(&resolved, &t);
      packed = packStyle(resolved);
    }
    put('&');
    putInt(packed);
    curstyle = packStyle(t);
  }
}

void encodeWord(eWord* w) {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(w->text());
  // Two bytes make one character, low byte first: 0x42 0x30 goes out as 0x3042, which is 12354.
  if (w->isAsian()) {
    const int32_t n = w->length / 2;
    put('~');
    putInt(n);
    for (int32_t i = 0; i < n; ++i) putInt(text[2 * i] | text[2 * i + 1] << 8);
    put('L');
    put('}');
    return;
  }
  for (int32_t i = 0; i < w->length; ++i) {
    const uint8_t c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      put(static_cast<char>(c));
    } else {
      // Any other byte becomes two printable characters: the top two bits pick one of , - . / and
      // the low six are added to a space. A plus sign, 0x2B, gives ,K and 0xE9 gives /I.
      put(static_cast<char>(',' + (c >> 6)));
      put(static_cast<char>(0x20 + (c & 63)));
    }
  }
}

// A child slot left empty is written as an empty string, so the reader's counts still match.
void encodeChild(eExpr* e) {
  if (e)
    EncodeItem(e);
  else
    put('_');
}

void encodeRuled(eDxString* s) {
  put(')');
  putInt(s->count);
  putInt(s->valign);
  putInt(s->justification);
  putInt(s->colWidth);
  for (int32_t i = 0; i < s->count; ++i) encodeChild(s->get(i));
  // No node follows to let commonPrefix break the line before the ruler's numbers, so it is done
  // here, at a lower limit than 60.
  if (encTextStream->count - StartOfThisLine > 37) putBreak();
  put('}');
  // The tab list ends at the first position of kNoTabStop or more; anything after that is not
  // written.
  int32_t t = 0;
  while (t < kTabStops && TabPosition(s->tabs[t]) < kNoTabStop) ++t;
  putInt(t);
  for (int32_t i = 0; i < t; ++i) {
    putInt(TabKind(s->tabs[i]));
    putInt(TabPosition(s->tabs[i]));
  }
  putInt(s->rulerInherit);
  putInt(-9);
  putInt(-9);
  put('}');
}

void encodeString(eString* s) {
  // A string outside any cohort points to itself through coNext. Only such a string may take the
  // short forms; a cohort member is written with ( even when empty.
  const bool alone = s->coNext == s;
  if (alone && s->count == 0) {
    put('_');
    return;
  }
  if (alone && s->count == 1) {
    eExpr* only = s->get(0);
    const eWord* w = dynamic_cast<const eWord*>(only);
    // A word of several characters keeps the counted form. A null item does too, and encodeChild
    // then writes it as _.
    if (only && (!w || (!w->isAsian() && w->length == 1))) {
      put('^');
      EncodeItem(only);
      return;
    }
  }
  put('(');
  putInt(s->count);
  for (int32_t i = 0; i < s->count; ++i) encodeChild(s->get(i));
  put('}');
}

void encodeMatrix(eExpr* m) {
  // The hook supplies both counts as well as the layout, and the loop below fetches rows * columns
  // children on its word.
  if (!EncodingNodes().matrixShape) oMissingHook("EncodingNodes.matrixShape");
  int32_t rows = 0, columns = 0;
  eMatrixLayout layout{};
  const bool ruled = EncodingNodes().matrixShape(m, &rows, &columns, &layout);
  put('[');
  putInt(rows);
  putInt(columns);
  putInt(ruled ? 1 : 0);
  for (int32_t i = 0; i < rows * columns; ++i) encodeChild(m->get(i));
  if (ruled) {
    for (int k = 0; k < 4; ++k) putInt(layout.bytes[k]);
    putInt(0);
    putInt(layout.bytes[4]);
    putInt(0);
    putInt(0);
    for (int32_t v : layout.first) putInt(v);
    for (int32_t v : layout.second) putInt(v);
  }
  put('}');
}

void encodeTemplate(eTemplate* t) {
  int32_t code = 0;
  t->getTCode(&code);
  // This code always has three children, so neither its number nor a closing brace is written. The
  // equation reader builds it for ordinary scripts.
  if (code == 0x5003) {
    put('$');
    for (int32_t i = 0; i < 3; ++i) encodeChild(t->get(i));
    return;
  }
  put('<');
  putInt(code);
  for (int32_t i = 0; i < t->count; ++i) encodeChild(t->get(i));
  put('}');
}
}  // namespace

void EncodeItem(eExpr* e) {
  oCheckStack();
  commonPrefix(e);
  if (auto* c = dynamic_cast<eChar*>(e)) {
    stylePrefix(c);
    if (auto* w = dynamic_cast<eWord*>(c)) {
      encodeWord(w);
    } else if (auto* p = dynamic_cast<ePseudo*>(c)) {
      if (p->code == 's') {
        put(' ');
      } else if (p->code == 't') {
        put('!');
      } else {
        // Other codes go out as numbers: h is written as 104.
        put('\'');
        putInt(static_cast<uint8_t>(p->code));
      }
    } else if (auto* u = dynamic_cast<eUFO*>(c)) {
      putTag('g');
      oWriteUFO(encTextStream, breakerString.c_str(), u->ufo);
      put('}');
    }
    return;
  }
  // Ruled strings are tested before plain ones and matrices before templates, so a node that
  // passes both tests gets the form that keeps its extra fields.
  if (auto* d = dynamic_cast<eDxString*>(e)) return encodeRuled(d);
  if (auto* s = dynamic_cast<eString*>(e)) return encodeString(s);
  if (e->isMatrix()) return encodeMatrix(e);
  if (auto* t = dynamic_cast<eTemplate*>(e)) return encodeTemplate(t);
  oError(kErrUnimplemented);
}

// A caller through the hook writes to whatever encTextStream points to and continues from the last
// written style.
void InstallEncodingHooks() { eHooks().encodeText = EncodeItem; }

// The recursion writes the parents' indices first, so a path reads from the root down: child 2 of
// the root's child 0 gives 0 and 2.
void writecocode(eExpr* root, eExpr* node) {
  oCheckStack();
  if (node == root || !node) return;
  writecocode(root, node->parent);
  putInt(node->index);
}

// Steps from a node to its grandchildren, so only strings at even depths below the root are
// examined, and the root's own coNext is not. Each member writes one link to its successor: a ring
// of three gives three records.
void WriteCohorts(eExpr* root, eExpr* node) {
  oCheckStack();
  for (int32_t i = 0; i < node->count; ++i) {
    eExpr* c = node->get(i);
    if (!c) continue;
    for (int32_t j = 0; j < c->count; ++j) {
      eExpr* g = c->get(j);
      if (!g) continue;
      auto* s = dynamic_cast<eString*>(g);
      if (s && s->coNext != s) {
        putTag('c');
        writecocode(root, g);
        putInt(-9);
        writecocode(root, s->coNext);
        putInt(-9);
        put('}');
      }
      WriteCohorts(root, g);
    }
  }
}

void WriteEncoding(const DisplayStyle& style, oOStream* stream, eExpr* root, const char* breakString,
                   oColor background, uint8_t transparent, uint8_t png, uint8_t native, uint8_t explicitMode) {
  mainStyle = style.TheTypeStyles[0];
  // With a null stream the one set earlier is used, so it must already be there.
  if (stream) encTextStream = stream;
  oufoWritePNG = png != 0;
  oufoWriteNative = native != 0;
  MakeDefaultExplicit = explicitMode;
  enc::resetFamilies();
  std::memset(&enc::curtypestyle, 0, sizeof enc::curtypestyle);
  // With the 0 left by memset, a first character of size 0 would write no size.
  enc::curtypestyle.size = -1;
  curtweakX = curtweakY = 0;
  curcolorbyte = 0;
  curstyle = -1;
  breakerString = breakString ? breakString : "";
  StartOfThisLine = encTextStream->count;
  encTextStream->putString("]|Expr|[");
  put('#');
  putInt(32);
  putTag('b');
  // The record holds three numbers in both cases, with -1 in place of each colour part.
  if (transparent) {
    putInt(-1);
    putInt(-1);
    putInt(-1);
  } else {
    putInt(background.red);
    putInt(background.green);
    putInt(background.blue);
  }
  put('}');
  EncodeItem(root);
  // The links name nodes by their path, so they come after the tree that holds those nodes.
  WriteCohorts(root, root);
  encTextStream->putString("]|[");
}

void WriteEncoding(oOStream* stream, eExpr* root, const char* breakString, oColor background,
                   uint8_t transparent, uint8_t png, uint8_t native, uint8_t explicitMode) {
  WriteEncoding(TheDisplayStyle, stream, root, breakString, background, transparent, png, native, explicitMode);
}
