// Reading notebook text: the loop that types plain characters and dispatches escape records,
// the places a reading inserts at, the field parsers and statement paths.
#include "notebook/file_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/effects.h"
#include "core/errors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/key_handlers.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "typeset/invalidate.h"

namespace {

constexpr int kEnd = -1;
constexpr int kIntroducer = '~';
constexpr int kIntroducer2 = 0xFF;
constexpr uint8_t kFirstSelector = 0x40;
constexpr int32_t kSelectors = 56;  // 0x40..0x77

RecordReader readers[kSelectors] = {};

// Letters whose records belong to the graphs, comments and tables: until those register their
// readers such a record is something this program cannot read yet, not bad data.
constexpr const char* kLaterLetters = "DFGLORSXYZgQmP`N";

[[noreturn]] void BadData() { oError(kErrBadFileData); }

int NextChar() {
  if (Session.getstream == nullptr) return kEnd;
  return Session.getstream->getChar();
}

bool IsFieldSpace(int c) { return c == ' ' || c == '\n' || c == '\r'; }

// Parses a decimal field of LayoutFields (terminator included) into v; false when the text is
// not an optional minus and digits, or the value does not fit 32 bits.
bool ParseNumber(const char* text, int64_t* v) {
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (!(*p >= '0' && *p <= '9')) return false;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 0x7FFFFFFFLL + 1) return false;
  }
  if (*p != 0 && !IsFieldSpace(static_cast<uint8_t>(*p)) && static_cast<uint8_t>(*p) != 0xFF) return false;
  *v = negative ? -value : value;
  return true;
}

int64_t GetNumber(int64_t min, int64_t max, int32_t size, int64_t widthMin, int64_t widthMax) {
  char buf[24];
  LayoutFields(buf, 1, size);
  if (buf[0] == '?') return min;
  int64_t v = 0;
  if (!ParseNumber(buf, &v) || v < widthMin || v > widthMax) BadData();
  if (v < min || v > max) {
    if (!mOptionModifier) BadData();
    v = std::clamp(v, min, max);
  }
  return v;
}

void SetPlace(int32_t w, uint8_t level, int32_t start, Obj** theory) {
  Session.rStartLevels[w] = level;
  Session.rStartIndex[w] = start;
  Session.rTheory[w] = theory;
  Session.rTheoryLevel[w] = 0;
}

// The places of a reading: one per selection entry, each just behind the statement the entry
// lies in and its outline kids, or first in an empty theory.
void FixPlaces() {
  Session.rWhichSel = 0;
  int32_t w = 0;
  for (int32_t k = 0; WorkingSel() != nullptr && WorkingSel()[k].obj != nullptr && w < kMaxReadPlaces; ++k) {
    Obj** s = GetObjProp(WorkingSel()[k].obj);
    if (s == nullptr) {
      // Keeps the places in step with the selection entries.
      Obj** main = MainTheory;
      SetPlace(w++, 0, main ? (*main)->count : 0, main);
      continue;
    }
    Obj** parent = (*s)->parent;
    if (parent != nullptr) {
      int32_t i = (*s)->index;
      while ((*s)->level == kInlineLevel && i > FirstProp(parent)) s = SubObj(parent, --i);
    }
    if (IsTheory(s) && (*s)->count <= FirstProp(s)) {
      SetPlace(w, 0, FirstProp(s), s);
    } else if (parent == nullptr) {
      // A whole main theory that holds statements: the text goes to its end.
      SetPlace(w, 0, (*s)->count, s);
    } else {
      SetPlace(w, (*s)->level, PropAndKids(parent, (*s)->index), parent);
    }
    ++w;
  }
}

}  // namespace

// ---- escape records ----

void RegisterRecordReader(uint8_t letter, RecordReader reader) {
  if (letter >= kFirstSelector && letter < kFirstSelector + kSelectors) readers[letter - kFirstSelector] = reader;
}

void ResetRecordReaders() {
  for (RecordReader& r : readers) r = nullptr;
}

RecordReader RecordReaderOf(uint8_t letter) {
  if (letter >= kFirstSelector && letter < kFirstSelector + kSelectors) return readers[letter - kFirstSelector];
  return nullptr;
}

void Interp1Escape(Sel* place) {
  int c = NextChar();
  if (c == '\n') {
    if (NextChar() != ' ') BadData();
    do c = NextChar();
    while (c == ' ');
    if (c != kEnd) Session.getstream->unGetChar(c);
    Select(place->obj, place->where);
    return;
  }
  if (c == ' ') {
    Select(place->obj, place->where);
    return;
  }
  if (c < kFirstSelector || c >= kFirstSelector + kSelectors) BadData();
  RecordReader reader = readers[c - kFirstSelector];
  if (reader == nullptr) {
    if (strchr(kLaterLetters, c) != nullptr) {
      char text[32];
      snprintf(text, sizeof text, "~%c", c);
      oErrorAuxString(text);
      oError(13134);
    }
    BadData();
  }
  reader(place);
}

void InterpText() {
  FixPlaces();
  Session.StillReading = 1;
  for (;;) {
    int c = NextChar();
    if (c == kIntroducer || c == kIntroducer2) {
      Sel saved[kSelPairs];
      SaveSel(saved);
      ZeroTheSel();
      int32_t n = 0;
      while (n < kMaxSelEntries && saved[n].obj != nullptr) ++n;
      if (n == 0) {
        Obj** main = MainTheory;
        int32_t count = main ? (*main)->count : 0;
        SetPlace(0, 0, count, main);
        Sel entry{main, kWhole};
        if (main && count > FirstProp(main)) entry.obj = SubObj(main, count - 1);
        Session.rWhichSel = 0;
        Interp1Escape(&entry);
      } else if (n == 1) {
        Session.rWhichSel = 0;
        Interp1Escape(&saved[0]);
      } else {
        int32_t at = Session.getstream->tell();
        for (int32_t k = 0; k < n && k < kMaxReadPlaces; ++k) {
          Session.rWhichSel = k;
          Session.getstream->seek(at);
          Interp1Escape(&saved[k]);
        }
      }
    } else if (c == kEnd) {
      return;
    } else {
      Session.ReadAhead = 1;
      NotebookChar(c);
      Session.ReadAhead = 0;
    }
    oTakeABreath();
    if (!Session.StillReading) return;
  }
}

void ReadInObj() {
  Session.Fortranish = 1;
  Session.FromKeyboard = 0;
  Session.FromFile = 1;
  int16_t err = oCatchError([] { InterpText(); });
  Session.ReadAhead = 0;
  Session.Version150 = 0;
  Session.Version110 = 0;
  Session.Version100 = 0;
  RetroGradePrecedence(0);
  Session.FromFile = 0;
  if (err != 0) oError(err);
  // PrefsChanged throws away every size, then sizes the notebook for its view to scroll to the
  // selection. Nothing that a size depends on changes after that, so with one view those sizes
  // are kept and the view is only marked for drawing again. Without preferences PrefsChanged
  // does nothing, and with several views each was sized for its own pane: then the sizes are
  // thrown away here, as before.
  const bool sized = WorkingPrefs() != nullptr;
  PrefsChanged();
  if (WorkingNotebook() != nullptr) {
    if (sized && WorkingNotebook()->viewCount <= 1)
      DeDrawNotebook(WorkingNotebook());
    else
      DeSizeNotebook(WorkingNotebook());
  }
  ZeroTheSel();
}

// ---- field parsers ----

void LayoutFields(char* buf, int32_t count, int32_t size) {
  int32_t at = 0;
  for (int32_t f = 0; f < count; ++f) {
    int c = NextChar();
    while (IsFieldSpace(c)) c = NextChar();
    if (c == kEnd) BadData();
    for (;;) {
      bool terminator = c == kEnd || IsFieldSpace(c);
      if (!terminator && at >= size - 4) {
        if (!mOptionModifier) BadData();
        buf[at] = 0;
        return;
      }
      buf[at++] = c == kEnd ? static_cast<char>(0xFF) : static_cast<char>(c);
      if (terminator) {
        Session.LastFieldEnd = c;
        break;
      }
      c = NextChar();
    }
  }
  buf[at] = 0;
}

int LayoutString(char* buf, int32_t size) {
  int32_t n = 0;
  auto store = [&](int c) {
    if (n >= size - 1) {
      if (!mOptionModifier) BadData();
      return;
    }
    buf[n++] = static_cast<char>(c);
  };
  int c = NextChar();
  if (c == kEnd) BadData();
  if (c == '"') {
    for (c = NextChar(); c != '"'; c = NextChar()) {
      if (c == kEnd) BadData();
      store(c);
    }
    buf[n] = 0;
    return NextChar();
  }
  // A bare word; a blank in first place is an empty word.
  while (c != ' ') {
    if (c == kEnd) BadData();
    store(c);
    c = NextChar();
  }
  buf[n] = 0;
  return c;
}

int16_t GetShort(int16_t min, int16_t max) {
  return static_cast<int16_t>(GetNumber(min, max, 15, INT16_MIN, INT16_MAX));
}

int32_t GetLong(int32_t min, int32_t max) {
  return static_cast<int32_t>(GetNumber(min, max, 20, INT32_MIN, INT32_MAX));
}

char* ReadNewData(char* dst, int32_t count) {
  int32_t at = Session.getstream->tell();
  int32_t n = 0;
  int32_t colons = 0;
  bool complete = count <= 0;
  for (int32_t read = 0; !complete && read < 256; ++read) {
    int c = NextChar();
    if (c == kEnd) break;
    if (c == ' ' || c == '\n' || c == '\r' || c == kIntroducer || c == kIntroducer2) continue;
    dst[n++] = static_cast<char>(c);
    if (c == ':' && ++colons == count) complete = true;
  }
  dst[n] = 0;
  Session.getstream->seek(at);
  return complete ? dst : nullptr;
}

void GetRect(oZone* z) {
  z->top = GetShort(-3000, 10000);
  z->left = GetShort(-3000, 10000);
  z->bottom = GetShort(-3000, 10000);
  z->right = GetShort(-3000, 10000);
}

Obj** rs(Obj** top, uint8_t theoryWanted) {
  // The numbers run from the statement outward; all are read before any is resolved, so a
  // path that names nothing is still consumed whole.
  std::vector<int16_t> path;
  for (int16_t n = GetShort(-1, 32000); n != -1; n = GetShort(-1, 32000)) {
    if (path.size() >= 4096) BadData();
    path.push_back(n);
  }
  if (top == nullptr) BadData();
  Obj** item = top;
  int32_t offset = Session.bottomoffset;
  Session.rsoffset = Session.bottomoffset;
  for (size_t k = path.size(); k-- > 0;) {
    int32_t i = path[k] + offset;
    if (i >= (*item)->count) BadData();
    Obj** next = SubObj(item, i);
    if (next == nullptr) BadData();
    bool mustBeTheory = k > 0 || theoryWanted;
    if (mustBeTheory) {
      if (!IsTheory(next)) BadData();
      offset = FirstProp(next);
      Session.rsoffset = offset;
    }
    item = next;
  }
  return item;
}

Obj** ReadPlacePath() {
  Session.bottomoffset = Session.rStartIndex[Session.rWhichSel];
  return rs(Session.rTheory[Session.rWhichSel], 0);
}

// ---- line counting ----

oLineCountingIStream::oLineCountingIStream(oIStream* inner) : inner_(inner) {}

oLineCountingIStream::~oLineCountingIStream() {
  if (inner_ != nullptr) delete inner_;
}

int oLineCountingIStream::getChar() {
  int c;
  if (!back_.empty()) {
    c = back_.back();
    back_.pop_back();
  } else {
    c = inner_->getChar();
  }
  if (c == '\n') ++line_;
  return c;
}

void oLineCountingIStream::unGetChar(int c) {
  if (c < 0) return;
  if (c == '\n') --line_;
  back_.push_back(c);
}

void oLineCountingIStream::getBinary(void* buffer, int32_t n, int32_t& got) {
  got = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (got < n && !back_.empty()) {
    out[got++] = static_cast<uint8_t>(back_.back());
    back_.pop_back();
  }
  int32_t more = 0;
  if (got < n) inner_->getBinary(out + got, n - got, more);
  for (int32_t k = got; k < got + more; ++k)
    if (out[k] == '\n') ++line_;
  got += more;
}

void oLineCountingIStream::close() {
  oIStream* inner = inner_;
  inner_ = nullptr;
  delete this;
  if (inner != nullptr) inner->close();
}

int32_t oLineCountingIStream::tell() {
  int32_t at = inner_->tell() - static_cast<int32_t>(back_.size());
  int32_t line = line_;
  auto mark = std::find_if(marks_.begin(), marks_.end(), [at](const auto& m) { return m.first == at; });
  if (mark == marks_.end()) marks_.emplace_back(at, line);
  else mark->second = line;
  return at;
}

void oLineCountingIStream::seek(int32_t offset) {
  back_.clear();
  inner_->seek(offset);
  auto mark = std::find_if(marks_.begin(), marks_.end(), [offset](const auto& m) { return m.first == offset; });
  if (mark != marks_.end()) line_ = mark->second;
}

int32_t ReadingLine() {
  auto* counting = dynamic_cast<oLineCountingIStream*>(Session.getstream);
  return counting ? counting->line() : 0;
}
