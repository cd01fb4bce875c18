/*
 * Builds expression nodes by hand and installs doubles for the node and picture hooks, so that
 * encoding can be tested with plain in-memory objects. The node hooks go through the same builders
 * that tests call directly, so a decoded tree and a hand-made one have the same node types.
 * Encoding a tree writes it into a string stream and returns the text. Installing the doubles
 * changes global hook tables, which the reset function puts back.
 */
#include "encoding_test_support.h"

#include <cstring>

#include "core/picture_records.h"
#include "expr/handlers.h"
#include "typeset/display_metrics.h"

// Goes through the stream's own integer writer, so expected text spells numbers just as that
// writer does.
std::string ci(int32_t v) {
  StringStream s;
  s.putInt(v);
  return s.text;
}

namespace {
void setExtraSlots(int32_t n) {
  // One child slot is already part of the node, so 3 children need room for 2 more pointers, and 0
  // or 1 child needs none. It must be set before the node is allocated.
  mObjectExtraSize = n > 1 ? (n - 1) * static_cast<int32_t>(sizeof(eExpr*)) : 0;
}
}  // namespace

TTemplate* NewTemplate(int32_t code, std::vector<eExpr*> kids) {
  const int32_t n = static_cast<int32_t>(kids.size());
  setExtraSlots(n);
  auto* t = new TTemplate();
  InitExpr(t);
  t->init(n);
  t->variant = code;
  for (int32_t i = 0; i < n; ++i) t->set(i, kids[static_cast<size_t>(i)]);
  return t;
}

TMatrix* NewMatrix(int32_t rows, int32_t columns, std::vector<eExpr*> cells,
                   const eMatrixLayout* layout) {
  const int32_t n = rows * columns;
  auto* m = new TMatrix();
  InitExpr(m);
  m->init(n);
  m->cells = new eExpr*[static_cast<size_t>(n)]();
  m->rows = rows;
  m->columns = columns;
  m->ruled = layout != nullptr;
  m->layout = layout ? *layout : eMatrixLayout{};
  // The caller must pass at least rows * columns cells; a 2 by 3 matrix reads indexes 0 to 5.
  for (int32_t i = 0; i < n; ++i) m->set(i, cells[static_cast<size_t>(i)]);
  return m;
}

eDxString* NewRuled(std::vector<eExpr*> kids, std::vector<std::pair<int, int>> stops) {
  const int32_t n = static_cast<int32_t>(kids.size());
  eDxString* r = eNewDxString(Metrics, n, nullptr);
  r->valign = 3;
  r->justification = 0;
  r->rulerInherit = 0;
  r->colWidth = 300;
  // Each pair is swapped on its way in: {2, 50} becomes MakeTabStop(50, 2). Places without a pair
  // get kNoTabStop, and pairs beyond kTabStops are ignored.
  for (int32_t i = 0; i < kTabStops; ++i)
    r->tabs[i] = i < static_cast<int32_t>(stops.size())
                     ? MakeTabStop(static_cast<uint16_t>(stops[static_cast<size_t>(i)].second),
                                   static_cast<uint8_t>(stops[static_cast<size_t>(i)].first))
                     : MakeTabStop(kNoTabStop, 0);
  for (int32_t i = 0; i < n; ++i) r->set(i, kids[static_cast<size_t>(i)]);
  return r;
}

eWord* NewTwoByte(const std::string& bytes, const tsts& style, uint8_t color) {
  // Length is in bytes, not characters: two double-byte characters give 4, and a capacity of 5
  // with the closing zero.
  const int32_t len = static_cast<int32_t>(bytes.size());
  mObjectExtraSize = len;
  auto* w = new TTwoByte();
  InitExpr(w);
  w->init(0);
  PackTypeStyle(&style, &w->style);
  w->fontIndex = kUnsizedFont;
  w->inkMode = 0;
  w->capacity = len + 1;
  w->length = len;
  w->inkOffset = 0;
  w->color = color;
  std::memcpy(w->text(), bytes.data(), bytes.size());
  w->text()[len] = 0;
  return w;
}

void InstallEncodingDoubles() {
  EncodingNodeHooks& h = EncodingNodes();
  h.newTemplate = [](int32_t code) -> eExpr* {
    // Kind 15 stands for codes the editor does not know.
    if ((code >> 12 & 15) == 15) return nullptr;
    // The low four bits give the number of empty slots: 0x5003 makes three, to be filled later.
    return NewTemplate(code, std::vector<eExpr*>(static_cast<size_t>(code & 15), nullptr));
  };
  h.newScript = [](eExpr* a, eExpr* b, eExpr* c) -> eExpr* {
    return NewTemplate(0x5003, {a, b, c});
  };
  h.newFence = [](eExpr* child) -> eExpr* { return NewTemplate(0x1101, {child}); };
  h.newMatrix = [](int32_t rows, int32_t columns, eExpr** cells,
                   const eMatrixLayout* layout) -> eExpr* {
    return NewMatrix(rows, columns, std::vector<eExpr*>(cells, cells + rows * columns), layout);
  };
  h.newTwoByteWord = [](const uint8_t* bytes, int32_t length, const tsts* style,
                        uint8_t color) -> eExpr* {
    return NewTwoByte(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)),
                      *style, color);
  };
  h.matrixShape = [](const eExpr* m, int32_t* rows, int32_t* columns, eMatrixLayout* layout) {
    const auto* t = static_cast<const TMatrix*>(m);
    *rows = t->rows;
    *columns = t->columns;
    *layout = t->layout;
    return t->ruled;
  };

  oPictureServices& p = oPictures();
  p.pictHandle = [](mUFO** place, const uint8_t* data, int32_t length) {
    // A picture already in place is kept and the new data ignored; otherwise the bytes are copied
    // into a new object that the dispose hooks delete.
    if (!*place) *place = new mUFO{std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))};
  };
  p.writeComponents = [](oOStream* stream, const std::string& sep, mUFO* u) {
    oWriteUFOBinary(stream, sep, 'p', reinterpret_cast<const uint8_t*>(u->bytes.data()),
                    static_cast<int32_t>(u->bytes.size()), true);
  };
  p.getInfo = [](mUFO*) {
    oUFOInfo info;
    info.width = 4;
    info.height = 3;
    return info;
  };
  p.dispose = [](mUFO* u) { delete u; };
  ExprHooks().oDisposeUFO = [](mUFO* u) { delete u; };
  // The copy is a separate object with its own bytes, so source and copy can each be deleted once.
  ExprHooks().oDuplicateUFO = [](mUFO* u) { return new mUFO{u->bytes}; };
}

void ResetEncodingDoubles() {
  EncodingNodes() = EncodingNodeHooks{};
  oResetPictureServices();
  ResetExprHooks();
  // These flags are globals outside the hook tables, so a test that cleared one would otherwise
  // affect the next.
  oufoWriteNative = oufoWritePNG = true;
}

tsts Plain(const char* family, int32_t size) {
  tsts t;
  // Zeroing comes first, since it would wipe a family or size set before it.
  ZeroTypeStyle(&t);
  SetTypeStyleFamily(&t, family);
  t.size = size;
  t.bold = t.italic = t.underline = t.outline = t.shadow = t.condense = t.extend = 0;
  t.attributes = 0;
  return t;
}

eWord* W(const char* text, const tsts& style, uint8_t color) {
  return eNewWord(text, 0, &style, color);
}

eSimpString* S(std::vector<eExpr*> kids) {
  eSimpString* s = eNewString(static_cast<int32_t>(kids.size()));
  for (size_t i = 0; i < kids.size(); ++i) s->set(static_cast<int32_t>(i), kids[i]);
  return s;
}

std::string Encode(eExpr* root, const char* brk, bool opaque) {
  StringStream out;
  // The flag is inverted on the way: opaque passes 0, not opaque passes 1.
  WriteEncoding(&out, root, brk, oColor{255, 255, 255, 255}, opaque ? 0 : 1, 0, 1, 0);
  return out.text;
}
