// The reader of the printable expression encoding and the search for one inside any text.
//
// Every count in the text is outside input: nothing is allocated from a count before the
// material it counts has been read, nesting is limited, and running out of text is 13136.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base64.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/input_streams.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/picture_records.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "formats/expr_encoding.h"
#include "formats/expr_encoding_state.h"
#include "typeset/display_metrics.h"

oColor DecodedBackColor = {255, 255, 255, 255};
uint8_t DecodedBackTransparent = 1;
uint8_t Version2Encoding = 0;

namespace {
// Deeper nesting than any editor tree has; the bound keeps hostile text off the stack.
constexpr int32_t kMaxNesting = 200;
// Children of one string in the current form. The editor holds a string of any length (a
// word or a blank per child: 80 KB of pasted prose make more than 32,000), and the writer
// writes it whole, so the reader takes every child the text holds; the bound only keeps the
// count within what one allocation of slots may take.
constexpr int32_t kMaxStringChildren = 1 << 24;
constexpr int32_t kMaxFamilyName = 127;
constexpr int32_t kMaxTwoByteChars = 127;  // 254 bytes: a word holds at most 255

oIStream* inStr = nullptr;
char curFontMap = '?';
uint8_t curcolorbyte = 0;
int32_t curtweakX = 0, curtweakY = 0;
int32_t depth = 0;
// The family of the first standard style of the context the read was asked with: a family
// entry naming it reads as the default family.
std::string mainFamily;
// The context of the read under way (its ruler units give a new paragraph its tab stops).
const DrawContext* readContext = nullptr;

using Node = std::unique_ptr<eExpr>;

[[noreturn]] void bad() { oError(kErrBadData); }

int next() { return inStr->getChar(); }
int peek() {
  const int c = inStr->getChar();
  inStr->unGetChar(c);
  return c;
}
int32_t getInt() { return inStr->getInt(); }
void skipTo(int c) { inStr->skipToChar(c); }
void expect(const char* text) {
  for (const char* p = text; *p; ++p)
    if (next() != static_cast<uint8_t>(*p)) bad();
}
// A count that must not be negative.
int32_t getCount() {
  const int32_t n = getInt();
  if (n < 0) bad();
  return n;
}

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The node takes the current colour and nudge.
eExpr* stamp(eExpr* e, uint8_t color, int32_t nx, int32_t ny) {
  e->color = color;
  e->nudgeX = nx;
  e->nudgeY = ny;
  return e;
}

eExpr* newWord(const char* text) { return eNewWord(text, 0, &enc::curtypestyle, curcolorbyte); }

// Unlinks the children of an abandoned vector.
struct Children {
  std::vector<eExpr*> items;
  ~Children() {
    for (eExpr* e : items) delete e;
  }
};

eExpr* DecNode(bool endFlag, bool oneChar);

struct DepthGuard {
  DepthGuard() {
    if (++depth > kMaxNesting || oStackOverflow()) {
      --depth;
      bad();
    }
  }
  ~DepthGuard() { --depth; }
};

// Children of a string until its '}' or max of them.
void DecString(Children& out, int32_t max) {
  while (static_cast<int32_t>(out.items.size()) < max) {
    Node child(DecNode(true, false));
    if (!child) return;
    if (child->isString()) bad();
    out.items.push_back(child.release());
  }
}

eString* makeString(Children& kids, uint8_t color, int32_t nx, int32_t ny) {
  eSimpString* s = eNewString(static_cast<int32_t>(kids.items.size()));
  stamp(s, color, nx, ny);
  for (size_t i = 0; i < kids.items.size(); ++i) {
    s->set(static_cast<int32_t>(i), kids.items[i]);
    kids.items[i] = nullptr;
  }
  kids.items.clear();
  return s;
}

eExpr* readRuled(uint8_t color, int32_t nx, int32_t ny) {
  getCount();  // the slots are counted as they are read
  const uint8_t valign = static_cast<uint8_t>(getInt());
  const uint8_t justification = static_cast<uint8_t>(getInt());
  const int32_t width = getInt();
  Children kids;
  DecString(kids, kMaxStringChildren);
  uint16_t tabs[kTabStops];
  for (uint16_t& s : tabs) s = MakeTabStop(kNoTabStop, kTabLeft);
  const int32_t t = getInt();
  // More pairs than the ten kept are read and dropped; the count is not trusted beyond the
  // record's end.
  for (int32_t i = 0; i < t && peek() != '}' && peek() >= 0; ++i) {
    const int32_t kind = getInt();
    int32_t position = getInt();
    if (t == kTabStops && position == 7808) position = kNoTabStop;
    if (i < kTabStops)
      tabs[i] = MakeTabStop(static_cast<uint16_t>(position & 0x1FFF), static_cast<uint8_t>(kind));
  }
  const uint8_t inherit = static_cast<uint8_t>(getInt());
  getInt();
  getInt();
  skipTo('}');
  eDxString* s = eNewDxString(*readContext, static_cast<int32_t>(kids.items.size()), nullptr);
  stamp(s, color, nx, ny);
  s->valign = valign;
  s->justification = justification;
  s->colWidth = width;
  s->rulerInherit = inherit;
  std::memcpy(s->tabs, tabs, sizeof tabs);
  for (size_t i = 0; i < kids.items.size(); ++i) {
    s->set(static_cast<int32_t>(i), kids.items[i]);
    kids.items[i] = nullptr;
  }
  return s;
}

eExpr* readMatrix(int32_t rows, int32_t columns, const eMatrixLayout* layout, uint8_t color,
                  int32_t nx, int32_t ny, Children& cells) {
  if (!EncodingNodes().newMatrix) oMissingHook("EncodingNodes.newMatrix");
  eExpr* m = EncodingNodes().newMatrix(rows, columns, cells.items.data(), layout);
  cells.items.clear();  // consumed
  return stamp(m, color, nx, ny);
}

void readCells(Children& cells, int64_t n) {
  // Every cell takes at least one character: a count beyond the text left is damage.
  // (A few characters may wait pushed back.)
  if (auto* mem = dynamic_cast<oIMemoryStream*>(inStr);
      mem && n > (mem->end - mem->position) + 16)
    bad();
  for (int64_t i = 0; i < n; ++i) cells.items.push_back(DecNode(false, false));
}

eExpr* readBracketMatrix(uint8_t color, int32_t nx, int32_t ny) {
  const int32_t rows = getInt(), columns = getInt();
  if (rows <= 0 || columns <= 0) bad();
  const int32_t kind = Version2Encoding ? 0 : getInt();
  Children cells;
  readCells(cells, int64_t{rows} * columns);
  if (Version2Encoding) {
    if (next() != ']') bad();
    return readMatrix(rows, columns, nullptr, color, nx, ny, cells);
  }
  eMatrixLayout layout{};
  if (kind == 1) {
    for (int k = 0; k < 4; ++k) layout.bytes[k] = static_cast<uint8_t>(getInt());
    getInt();
    layout.bytes[4] = static_cast<uint8_t>(getInt());
    getInt();
    getInt();
    for (int32_t& v : layout.first) v = getInt();
    for (int32_t& v : layout.second) v = getInt();
  }
  skipTo('}');
  return readMatrix(rows, columns, kind == 1 ? &layout : nullptr, color, nx, ny, cells);
}

eExpr* readColumn(uint8_t color, int32_t nx, int32_t ny) {
  const int32_t rows = getInt();
  if (rows <= 0) bad();
  const int32_t kind = Version2Encoding ? 1 : getInt();
  Children cells;
  readCells(cells, rows);
  if (Version2Encoding) {
    if (next() != '}') bad();
  } else {
    skipTo('}');
  }
  eMatrixLayout layout{};
  layout.bytes[1] = static_cast<uint8_t>(kind);
  return readMatrix(rows, 1, kind == 1 ? nullptr : &layout, color, nx, ny, cells);
}

eExpr* readTemplate(uint8_t color, int32_t nx, int32_t ny) {
  const int32_t code = getInt();
  const int32_t n = code & 15;
  eExpr* made = EncodingNodes().newTemplate ? EncodingNodes().newTemplate(code) : nullptr;
  if (!EncodingNodes().newTemplate) oMissingHook("EncodingNodes.newTemplate");
  Node t(made);
  Children kids;
  for (int32_t i = 0; i < n; ++i) kids.items.push_back(DecNode(false, false));
  if (n == 4 && kids.items[1] && !kids.items[1]->isString()) {
    kids.items[1] = eNewStr1(kids.items[1]);
  }
  if (Version2Encoding) {
    if (next() != '>') bad();
  } else {
    skipTo('}');
  }
  if (!t) {
    // A code the editor does not know: its children in a row of a matrix.
    if (n == 0) bad();
    return readMatrix(1, n, nullptr, color, nx, ny, kids);
  }
  stamp(t.get(), color, nx, ny);
  for (int32_t i = 0; i < n && i < t->count; ++i) {
    t->set(i, kids.items[static_cast<size_t>(i)]);
    kids.items[static_cast<size_t>(i)] = nullptr;
  }
  return t.release();
}

eExpr* readTwoByteWord(uint8_t color, int32_t nx, int32_t ny) {
  const int32_t n = getCount();
  if (n > kMaxTwoByteChars) bad();
  std::vector<uint16_t> codes;
  for (int32_t i = 0; i < n; ++i) codes.push_back(static_cast<uint16_t>(getInt()));
  const int x = next();
  if (x < 0) bad();
  if (x != '}') skipTo('}');
  std::vector<uint8_t> bytes;
  for (uint16_t c : codes) {
    // 'L': the first byte is the low half; 'B': the high half.
    const uint8_t lo = static_cast<uint8_t>(c), hi = static_cast<uint8_t>(c >> 8);
    bytes.push_back(x == 'B' ? hi : lo);
    bytes.push_back(x == 'B' ? lo : hi);
  }
  if (!EncodingNodes().newTwoByteWord) oMissingHook("EncodingNodes.newTwoByteWord");
  eExpr* w = EncodingNodes().newTwoByteWord(bytes.data(), static_cast<int32_t>(bytes.size()),
                                            &enc::curtypestyle, color);
  return stamp(w, color, nx, ny);
}

void readFamilyEntry() {
  const int32_t index = getInt();
  std::string name;
  char map = '?';
  for (;;) {
    int c = next();
    if (c < 0) bad();
    if (c == '^' || c == '|' || c == '~') {
      map = c == '^' ? '?' : c == '|' ? 'i' : 'm';
      break;
    }
    if (c == '{') c = static_cast<uint8_t>(getInt());
    if (static_cast<int32_t>(name.size()) >= kMaxFamilyName) bad();
    name += static_cast<char>(c);
  }
  if (enc::nfamilies >= kMaxEncodingFamilies) oError(kErrTooManyFamilies);
  if (index != enc::nfamilies) bad();
  enc::famtab[enc::nfamilies] = name;
  enc::famMap[enc::nfamilies] = map;
  ++enc::nfamilies;
}

void selectFamily() {
  const int32_t i = getInt();
  if (i < 0 || i >= enc::nfamilies) {
    enc::curtypestyle.family[0] = 0;
    curFontMap = '?';
    return;
  }
  const std::string& name = enc::famtab[i];
  SetTypeStyleFamily(&enc::curtypestyle,
                     name == mainFamily ? "*" : name.c_str());
  curFontMap = enc::famMap[i];
}

void readStyle() {
  const int32_t v = getInt();
  tsts& t = enc::curtypestyle;
  t.bold = v & 3;
  t.underline = (v >> 5) & 3;
  t.outline = (v >> 7) & 3;
  t.shadow = (v >> 9) & 3;
  t.condense = (v >> 11) & 3;
  t.extend = (v >> 13) & 3;
  t.attributes = static_cast<tsf>((t.attributes & 0x80) | ((v >> 2) & 7) | (((v >> 15) & 3) << 4));
  t.italic = (t.attributes & 7) != 0;
}

void readOldStyle() {
  const int32_t v = getInt();
  tsts& t = enc::curtypestyle;
  t.bold = v & 1;
  t.underline = (v >> 2) & 1;
  t.outline = (v >> 3) & 1;
  t.shadow = (v >> 4) & 1;
  t.condense = (v >> 5) & 1;
  t.extend = (v >> 6) & 1;
  t.italic = 0;
  t.attributes = static_cast<tsf>((t.attributes & 0x80) | (((v >> 7) & 1) << 4));
}

eExpr* DecNode(bool endFlag, bool oneChar) {
  DepthGuard guard;
  curtweakX = curtweakY = 0;
  if (Version2Encoding) oneChar = true;
  for (;;) {
    const int c = next();
    const uint8_t color = curcolorbyte;
    const int32_t nx = curtweakX, ny = curtweakY;
    if (isLetter(c) || isDigit(c)) {
      char text[96];
      int32_t n = 0;
      text[n++] = static_cast<char>(c);
      if (!oneChar) {
        const bool digits = isDigit(c);
        const int32_t max = digits ? 95 : 32;
        for (;;) {
          const int d = next();
          if (n < max && (digits ? isDigit(d) : isLetter(d))) {
            text[n++] = static_cast<char>(d);
          } else {
            inStr->unGetChar(d);
            break;
          }
        }
      }
      text[n] = 0;
      return stamp(newWord(text), color, nx, ny);
    }
    switch (c) {
      case ',':
      case '-':
      case '.':
      case '/': {
        const int d = next();
        if (d < 0) bad();
        uint8_t ch = static_cast<uint8_t>(((c & 3) << 6) | ((d - 0x20) & 63));
        if (ch >= 0x80 && curFontMap == 'i') ch = TranslateForeignChar(ch);
        const char text[2] = {static_cast<char>(ch), 0};
        return stamp(newWord(text), color, nx, ny);
      }
      case ' ':
        return stamp(eNewPseudo('s', &enc::curtypestyle, color), color, nx, ny);
      case '!':
        return stamp(eNewPseudo('t', &enc::curtypestyle, color), color, nx, ny);
      case '\'': {
        const char kind = static_cast<char>(getInt());
        return stamp(eNewPseudo(kind, &enc::curtypestyle, color), color, nx, ny);
      }
      case '~':
        return readTwoByteWord(color, nx, ny);
      case '(': {
        const int32_t n = getCount();
        Children kids;
        DecString(kids, Version2Encoding ? n : kMaxStringChildren);
        return makeString(kids, color, nx, ny);
      }
      case ')':
        return readRuled(color, nx, ny);
      case '^': {
        Node child(DecNode(false, true));
        eSimpString* s = eNewString(1);
        s->set(0, child.release());
        return stamp(s, color, nx, ny);
      }
      case '_':
        return stamp(eNewString(0), color, nx, ny);
      case '[':
        return readBracketMatrix(color, nx, ny);
      case '{':
        return readColumn(color, nx, ny);
      case '<':
        return readTemplate(color, nx, ny);
      case '$': {
        Children kids;
        for (int i = 0; i < 3; ++i) kids.items.push_back(DecNode(false, false));
        if (!EncodingNodes().newScript) oMissingHook("EncodingNodes.newScript");
        eExpr* s = EncodingNodes().newScript(kids.items[0], kids.items[1], kids.items[2]);
        kids.items.clear();
        return stamp(s, color, nx, ny);
      }
      case '`': {
        const int letter = next();
        Node made;
        if (letter == 'b') {
          const int32_t r = getInt();
          if (r < 0) {
            getInt();
            getInt();
            DecodedBackColor = oColor{255, 255, 255, 255};
            DecodedBackTransparent = 1;
          } else {
            const int32_t g = getInt(), b = getInt();
            DecodedBackColor = oColor{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                      static_cast<uint8_t>(b), 255};
            DecodedBackTransparent = 0;
          }
        } else if (letter == 'f') {
          curcolorbyte = static_cast<uint8_t>(getInt());
        } else if (letter == 'g') {
          made.reset(eNewUFO(oReadUFO(inStr), nullptr, 255));
        } else if (letter == 'h') {
          const int32_t f = getInt();
          if (f == 0) {
            getInt();
          } else if (f == 1) {
            for (int d = next(); d != '~'; d = next()) {
              if (d < 0) bad();
              if (d == '{') getInt();
            }
          }
          Node child(DecNode(false, false));
          if (!EncodingNodes().newFence) oMissingHook("EncodingNodes.newFence");
          made.reset(EncodingNodes().newFence(child.release()));
        } else if (letter < 0) {
          bad();
        }
        skipTo('}');
        if (made) return made.release();
        break;
      }
      case '@':
        curtweakX = getInt();
        curtweakY = getInt();
        break;
      case '"':
        readFamilyEntry();
        break;
      case ':':
        selectFamily();
        break;
      case ';':
        enc::curtypestyle.size = getInt();
        break;
      case '&':
        readStyle();
        break;
      case '=':
        readOldStyle();
        break;
      case '|':
        skipTo('|');
        break;
      case '}':
        if (endFlag) return nullptr;
        bad();
      default:
        if (c < 0x20 || c > 0x7E) bad();
        skipTo('}');
        break;
    }
  }
}

// Reads the path of a cohort record: the node it names, or null when it leaves the tree or
// does not end on a string (the rest of its integers are then left to the record's skip).
eString* readPath(eExpr* root) {
  eExpr* at = root;
  for (int32_t steps = 0;; ++steps) {
    if (peek() == '}' || peek() < 0 || steps > kMaxNesting) return nullptr;
    const int32_t i = getInt();
    if (i == -9) return dynamic_cast<eString*>(at);
    if (i < 0 || i >= at->count || !at->get(i)) return nullptr;
    at = at->get(i);
  }
}

void resetReader() {
  enc::resetFamilies();
  ZeroTypeStyle(&enc::curtypestyle);
  enc::curtypestyle.family[0] = 0;
  enc::curtypestyle.size = -1;
  enc::curtypestyle.bold = enc::curtypestyle.underline = enc::curtypestyle.outline = 0;
  enc::curtypestyle.shadow = enc::curtypestyle.condense = enc::curtypestyle.extend = 0;
  enc::curtypestyle.italic = 0;
  enc::curtypestyle.attributes = 0;
  curFontMap = '?';
  curcolorbyte = 0;
  curtweakX = curtweakY = 0;
  depth = 0;
  DecodedBackColor = oColor{255, 255, 255, 255};
  DecodedBackTransparent = 1;
  Version2Encoding = 0;
}
}  // namespace

eExpr* ReadEncoding(const DrawContext& dc, oIStream* stream) {
  mainFamily = dc.style.TheTypeStyles[0].family;
  ScopedValue<const DrawContext*> reading(readContext, &dc);
  inStr = stream;
  resetReader();
  expect("]|Expr|[");
  const int c = next();
  if (c == '#') {
    if (getInt() > 49) oInfoDialog(kInfoNewerEncoding);
  } else {
    Version2Encoding = 1;
    inStr->unGetChar(c);
  }
  Node root(DecNode(false, false));
  int c2 = next();
  for (; c2 == '`'; c2 = next()) {
    if (next() != 'c') bad();
    eString* a = readPath(root.get());
    eString* b = a ? readPath(root.get()) : nullptr;
    skipTo('}');
    if (a && b) a->coAttach(b);
  }
  inStr->unGetChar(c2);
  expect("]|[");
  return root.release();
}

// Reading takes from a context only the process's type styles (a paragraph's tab stops come
// from the encoding itself), so a context of its own serves a caller that has none.
eExpr* ReadEncoding(oIStream* stream) {
  DrawContext own(TheDisplayStyle);
  return ReadEncoding(own, stream);
}

eExpr* EncodingToTree(const char* text, int32_t length) {
  std::unique_ptr<oIMemoryStream> in(oNewIMemoryStream(text, length));
  return ReadEncoding(in.get());
}

namespace {
constexpr std::string_view kStart = "]|Expr|[", kEnd = "]|[";

// The web-page form: entities replaced, line breaks and backslashes dropped.
std::string unescapeWebPage(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\r' || c == '\n' || c == '\\') continue;
    if (c != '&') {
      out += c;
      continue;
    }
    static const struct {
      const char* name;
      char ch;
    } entities[] = {{"amp;", '&'}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}};
    const char first = i + 1 < t.size() ? t[i + 1] : 0;
    const auto* e = std::begin(entities);
    while (e != std::end(entities) && e->name[0] != first) ++e;
    if (e == std::end(entities)) break;  // an unknown entity ends the copy
    out += e->ch;
    const std::string_view name = e->name;
    if (t.substr(i + 1, name.size()) != name) break;  // malformed: its character, then the end
    i += name.size();
  }
  return out;
}

eExpr* textToTree(const char* text, int32_t length, bool allowBase64) {
  if (!text || length <= 0) return nullptr;
  const std::string_view t(text, static_cast<size_t>(length));
  const size_t start = t.find(kStart);
  if (start == std::string_view::npos) return nullptr;
  const size_t end = t.find(kEnd, start + kStart.size());
  if (end != std::string_view::npos) {
    const size_t body = start + kStart.size();
    if (t.substr(body, 3) == "B64") {
      if (!allowBase64) return nullptr;
      const std::string b64(t.substr(body + 3, end - body - 3));
      // Base64 decodes to three quarters of its text; the room asked for covers a last
      // partial group.
      std::vector<uint8_t> bytes(3 * (b64.size() / 4 + 1));
      const int32_t n = Base64::decode(b64.c_str(), bytes.data());
      eExpr* result = nullptr;
      if (oCatchError([&] {
            result = textToTree(reinterpret_cast<const char*>(bytes.data()), n, false);
          }) != 0) {
        oDropError();
        return nullptr;
      }
      return result;
    }
    return EncodingToTree(text + start, static_cast<int32_t>(end + kEnd.size() - start));
  }
  if (t.find("exprcode") == std::string_view::npos) return nullptr;
  const std::string copy = unescapeWebPage(t.substr(start));
  return EncodingToTree(copy.data(), static_cast<int32_t>(copy.size()));
}
}  // namespace

eExpr* TextToTree(const char* text, int32_t length) { return textToTree(text, length, true); }
