// Comment records of notebook text: writer and readers of the current and the older forms.
#include "notebook/comment_records.h"

#include <cstring>

#include "core/errors.h"
#include "core/not_built.h"
#include "core/picture_records.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/estring.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "formats/expr_encoding.h"
#include "notebook/comments.h"
#include "notebook/file_read.h"
#include "notebook/file_records.h"
#include "notebook/infix_text.h"
#include "notebook/notebook.h"
#include "platform/graphics.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/prefs.h"

namespace {
// Writes comment statements as "~Q" records and reads them back, along with the raw-text,
// font-map, picture and movie records of older files. The comment and picture readers build an
// editor tree and place a new statement through InsertReadStatement; the movie reader completes a
// picture comment that is already there. The font map is shared state: ReadCompatFontMap fills it
// and RunStyle looks families up in it, so a file's map has to be read before its styled comments.
// Damaged data ends in Bad, which raises an error and does not return.
[[noreturn]] void Bad() { oError(kErrBadFileData); }

// The font-id map of older files, in the order read (the first entry of an id wins).
std::vector<std::pair<int16_t, std::string>>& FontMap() {
  static std::vector<std::pair<int16_t, std::string>> map;
  return map;
}

int ReadChar(NotebookReader& in) {
  int c = in.NextChar();
  if (c < 0) Bad();
  return c;
}

// n bytes of the record; the buffer grows with what is actually there, so a length from the
// file never decides an allocation by itself.
// Raw bytes: the text's own line-end and zero-byte rules do not apply to them.
std::vector<uint8_t> ReadBytes(NotebookReader& in, int32_t n) {
  std::vector<uint8_t> out;
  for (int32_t done = 0; done < n;) {
    // At most 65536 bytes are asked for at a time: n = 70000 takes one chunk of 65536 and one of
    // 4464. A short chunk is an error, so the result has exactly n bytes.
    int32_t chunk = n - done < 65536 ? n - done : 65536, got = 0;
    out.resize(static_cast<size_t>(done + chunk));
    if (in.stream() == nullptr) Bad();
    in.stream()->getBinary(out.data() + done, chunk, got);
    if (got != chunk) Bad();
    done += chunk;
  }
  return out;
}

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
int32_t BE32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 8 | p[3]);
}
}  // namespace

// ---- writing ---------------------------------------------------------------------------------

void txCommData(NotebookWriter& out, Obj** comment) {
  CommentData* r = CommentOf(comment);
  eExpr* text = r && r->text ? r->text->get(0) : nullptr;
  out.put("~Q");
  char kind = r ? r->kind : 'c';
  int32_t background = r ? r->background : -1;
  if (kind == 'c') {
    out.put("\n");
  } else {
    char head[48];
    snprintf(head, sizeof head, "%c %d ? ?\n", kind, background);
    out.put(head);
  }
  // The encoding needs some background colour even when the comment has none, so white stands in
  // for -1. The flag passed to WriteEncoding tells the two cases apart.
  oColor back = oWhite;
  if (background != -1) oUnpackColor(&back, static_cast<uint32_t>(background), kConfPacked);
  back.alpha = 255;
  if (!text) oError(kErrBadFileData);
  // A comment without a background of its own stays without one when read back.
  WriteEncoding(out.stream(), text, "\n  ", back, background == -1 ? 1 : 0, 1, 1, 0);
}

void txComm(NotebookWriter& out, Obj** comment) {
  txCommData(out, comment);
  txPropInfo(out, comment);
}

// ---- the current and the older comment record ------------------------------------------------

void rdComm(NotebookReader& in, Sel* place) {
  int c = ReadChar(in);
  char kind = 'c';
  // A lower-case letter here is the comment's kind. The writer leaves the letter out for kind 'c'
  // and puts a line end at once, so 'c' is the default.
  if (c >= 'a' && c <= 'z') {
    kind = static_cast<char>(c);
    // The head's numbers are not used. A background is a packed colour up to 0xFFFFFF, so the
    // fields take any 32-bit value.
    for (int k = 0; k < 3; k++) in.GetLong(-2147483647, 2147483647);
    c = ReadChar(in);
  }
  if (c == '\n') c = ReadChar(in);
  // The first payload character chooses the form and is also part of it, so it goes back before
  // either reader starts.
  in.UnGetChar(c);
  Obj** comment = nullptr;
  if (c == ']') {
    if (in.stream() == nullptr) Bad();
    eExpr* tree = ReadEncoding(in.stream());
    // A comment's text has to be a string, so a tree of another sort is wrapped in a string of one
    // child.
    eString* text = tree->isString() ? static_cast<eString*>(tree) : eNewStr1(tree);
    int32_t background = -1;
    if (!DecodedBackTransparent) {
      oColor b = DecodedBackColor;
      b.alpha = 255;
      background = static_cast<int32_t>(oPackColor(&b, kConfPacked));
    }
    comment = NewCommentFromExpr2(text, kind);
    CommentOf(comment)->background = background;
  } else {
    // The older form has four numbers: one that is skipped, the paragraph width, and the byte
    // lengths of the text and of its style table. The raw bytes of both follow directly.
    in.GetShort(0, 30000);
    int32_t width = in.GetShort(0, 30000);
    int32_t n = in.GetLong(0, 16000000);
    int32_t m = in.GetLong(0, 16000000);
    std::vector<uint8_t> text = ReadBytes(in, n);
    std::vector<uint8_t> table = ReadBytes(in, m);
    std::vector<StyleRun> runs = ParseStyleTable(table.data(), m, n);
    // The terminating zero is added after the table has been checked against n, and FormDx still
    // gets n, so the zero does not become text.
    text.push_back(0);
    eDxString* d = FormDx(reinterpret_cast<const char*>(text.data()), n, runs, width);
    comment = NewCommentFromExpr2(d, 'c');
  }
  // The new comment belongs to nobody until it is in the notebook. If the insertion raises an
  // error this guard disposes of it; clearing owner.c afterwards hands it over.
  struct Owner {
    Obj** c;
    ~Owner() {
      if (c) DisposeObjQuiet(c);
    }
  } owner{comment};
  InsertReadStatement(comment, place);
  owner.c = nullptr;
  Select(comment, kWhole);
}

std::vector<StyleRun> ParseStyleTable(const uint8_t* table, int32_t length, int32_t textLength) {
  std::vector<StyleRun> runs;
  // An empty table means unstyled text. A single byte cannot hold the two-byte run count and is an
  // error.
  if (length < 2) {
    if (length == 0) return runs;
    Bad();
  }
  int32_t count = BE16(table);
  // Checked before any run is read: three runs need 2 + 20 * 3 = 62 bytes. Extra bytes after the
  // last run are accepted.
  if (2 + 20 * count > length) Bad();
  int32_t previous = 0;
  for (int32_t i = 0; i < count; i++) {
    const uint8_t* p = table + 2 + 20 * i;
    StyleRun r;
    r.start = BE32(p);
    r.lineHeight = static_cast<int16_t>(BE16(p + 4));
    r.ascent = static_cast<int16_t>(BE16(p + 6));
    r.fontId = static_cast<int16_t>(BE16(p + 8));
    r.face = p[10];
    // The face uses one byte, and the byte after it at offset 11 is skipped, so the size begins at
    // offset 12.
    r.size = static_cast<int16_t>(BE16(p + 12));
    r.red = BE16(p + 14);
    r.green = BE16(p + 16);
    r.blue = BE16(p + 18);
    // Starts may repeat and may equal the text length, but may not go back. For a text of 10 bytes
    // 0, 4, 4, 10 passes, while 0, 4, 3 fails.
    if (r.start < previous || r.start > textLength) Bad();
    previous = r.start;
    runs.push_back(r);
  }
  return runs;
}

const char* CompatFontName(int16_t id) {
  for (const auto& e : FontMap())
    if (e.first == id) return e.second.c_str();
  return nullptr;
}

void ResetCompatFontMap() { FontMap().clear(); }

static void RunStyle(const StyleRun& r, tsts* style, uint8_t* color) {
  ZeroTypeStyle(style);
  // A font id that the file's map does not name falls back to Times.
  const char* family = CompatFontName(r.fontId);
  SetTypeStyleFamily(style, family ? family : "Times");
  // The notebook's own expression font is the default family of comments.
  if (WorkingPrefs() && strcmp(style->family, WorkingPrefs()->fontFamily) == 0) SetTypeStyleFamily(style, "*");
  style->size = r.size;
  style->bold = r.face & 1;
  style->italic = (r.face >> 1) & 1;
  style->underline = (r.face >> 2) & 1;
  style->attributes = static_cast<tsf>((style->attributes & 0x80) | 0x10 | style->italic);
  oColor c = {static_cast<uint8_t>(r.red & 0xFF), static_cast<uint8_t>(r.green & 0xFF),
              static_cast<uint8_t>(r.blue & 0xFF), 255};
  ColorToByte(color, &c);
}

// Cuts the text at run starts and line feeds and appends each piece to the current row. With
// "ab\ncd" and runs starting at 0 and 4 the pieces are "ab", "c" and "d", which make two rows.
eDxString* FormDx(const char* text, int32_t n, const std::vector<StyleRun>& runs, int32_t width) {
  std::vector<eDxString*> rows;
  // Owns the finished rows and the one being filled until they are handed on, so an error on the
  // way frees them all.
  struct Rows {
    std::vector<eDxString*>* rows;
    eDxString* current;
    ~Rows() {
      for (eDxString* d : *rows) delete d;
      delete current;
    }
  } owned{&rows, nullptr};
  auto fresh = [&] {
    eDxString* d = NewDefaultParagraph(0);
    d->colWidth = width;
    return d;
  };
  owned.current = fresh();
  tsts style;
  ZeroTypeStyle(&style);
  uint8_t color = 0;
  size_t next = 0;
  // Text in front of the first run keeps the zeroed style and colour 0.
  int32_t runEnd = runs.empty() ? n : runs[0].start;
  for (int32_t at = 0; at < n;) {
    // Several runs can start at the same place; each one is applied in turn, so the last one wins.
    while (next < runs.size() && runs[next].start <= at) {
      RunStyle(runs[next], &style, &color);
      next++;
      runEnd = next < runs.size() ? runs[next].start : n;
    }
    int32_t end = runEnd > at ? runEnd : n;
    const char* lf = static_cast<const char*>(memchr(text + at, '\n', static_cast<size_t>(end - at)));
    int32_t pieceEnd = lf ? static_cast<int32_t>(lf - text) : end;
    owned.current = AppendText(owned.current, text + at, pieceEnd - at, &style, color);
    at = pieceEnd;
    if (lf) {
      rows.push_back(owned.current);
      owned.current = fresh();
      // The line feed itself is not stored. A text that ends in one leaves this fresh row empty,
      // and the row still counts: "ab\n" gives two rows.
      at++;
    }
  }
  // Without a line feed the single paragraph is the result and no matrix is built around it.
  if (rows.empty()) {
    eDxString* d = owned.current;
    owned.current = nullptr;
    return d;
  }
  rows.push_back(owned.current);
  owned.current = nullptr;
  if (!EncodingNodes().newMatrix) oMissingHook("EncodingNodes.newMatrix");
  eMatrixLayout layout{};
  eExpr* galley = EncodingNodes().newMatrix(static_cast<int32_t>(rows.size()), 1,
                                            reinterpret_cast<eExpr**>(rows.data()), &layout);
  rows.clear();  // the matrix took them
  eDxString* d = NewDefaultParagraph(1);
  d->colWidth = width;
  d->set(0, galley);
  return d;
}

void ReadCompatFontMap(NotebookReader& in, Sel*) {
  // Entries left by a file read earlier would win over this file's, because the lookup takes the
  // first match.
  ResetCompatFontMap();
  for (;;) {
    int16_t id = in.GetShort(-32768, 32767);
    if (id == -1) break;
    char name[256];
    in.LayoutString(name, sizeof name);
    name[kMaxMapName] = 0;  // names are at most 50 characters
    FontMap().emplace_back(id, name);
  }
  ReadChar(in);
}

// ---- pictures and movies of old files --------------------------------------------------------

Obj** NewPictCommentV1(const uint8_t* data, int32_t n) {
  mUFO* ufo = nullptr;
  if (!oPictures().pictHandle) oMissingHook("oPictures.pictHandle");
  oPictures().pictHandle(&ufo, data, n);
  if (!ufo) Bad();
  eUFO* u = eNewUFO(ufo, nullptr, 0);
  int32_t w = 0, h = 0, descent = 0, scale = 16;
  if (eUFOs().info) eUFOs().info(ufo, &w, &h, &descent, &scale);
  eDxString* d = NewDefaultParagraph(1);
  d->set(0, u);
  // An old file's picture: its width at the screen's resolution.
  d->colWidth = (scale > 0 ? w * TheDisplayStyle.oScreenSixteenPoints / scale : w) + 10;
  return NewCommentFromExpr2(d, 'c');
}

void AttachQuickTimeV1(Obj** comment, const uint8_t* data, int32_t n) {
  if (!comment || (*comment)->type != oKind::Comment) Bad();
  CommentData* r = CommentOf(comment);
  eExpr* s = r && r->text ? r->text->get(0) : nullptr;
  // The comment must hold exactly one child, a picture, because the movie is attached to that
  // picture's handle.
  if (!s || s->count != 1 || !s->get(0) || !s->get(0)->isUFO()) Bad();
  if (!oPictures().movieHandle) oMissingHook("oPictures.movieHandle");
  oPictures().movieHandle(&static_cast<eUFO*>(s->get(0))->ufo, data, n);
}

void rdPict(NotebookReader& in, Sel* place) {
  int32_t n = in.GetLong(10, 16000000);
  std::vector<uint8_t> data = ReadBytes(in, n);
  Obj** comment = NewPictCommentV1(data.data(), n);
  InsertReadStatement(comment, place);
  Select(comment, kWhole);
}

void rdQuickTime(NotebookReader& in, Sel* place) {
  int32_t n = in.GetLong(10, 16000000);
  std::vector<uint8_t> data = ReadBytes(in, n);
  // No statement is created here: the movie belongs to the picture statement at the reading place,
  // which must already have been read.
  Obj** s = place && place->obj ? GetObjProp(place->obj) : nullptr;
  AttachQuickTimeV1(s, data.data(), n);
  Select(s, kWhole);
}

void InstallCommentRecords() {
  TextMsg.Register('Q', txComm);
  RegisterRecordReader('Q', rdComm);
  RegisterRecordReader('m', ReadCompatFontMap);
  RegisterRecordReader('P', rdPict);
  RegisterRecordReader('`', rdQuickTime);
}
