// Reading notebook text: the loop that types plain characters (or builds a statement from its
// whole text at once, statement_text.h) and dispatches escape records, the places a reading
// inserts at, the field parsers and statement paths.
#include "notebook/file_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/kept_text.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/file_head.h"
#include "notebook/file_records.h"
#include "notebook/key_handlers.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/statement_text.h"
#include "platform/graphics.h"
#include "typeset/invalidate.h"

namespace {

constexpr int kEnd = -1;
constexpr int kIntroducer = '~';
constexpr int kIntroducer2 = 0xFF;
constexpr uint8_t kFirstSelector = 0x40;
constexpr int32_t kSelectors = 56;  // 0x40..0x77

RecordReader readers[kSelectors] = {};

NotebookReader* typingReader = nullptr;

}  // namespace

// ---- statements the reading cannot build ----
// A statement whose expressions come out nested deeper than kMaxTreeDepth, or whose text the key
// handlers refuse (a number of more digits than a number holds, a sum of more terms than a sum
// holds, memory running out), is kept as the text that was typed for it, and a case that would
// lie deeper than kMaxCaseDepth is kept whole as its text (expr/kept_text.h): no walk of the
// program ever meets a tree of unbounded depth read from outside, the rest of the text is read
// as usual, and the kept text is written back unchanged. One reading's account of it:
struct TypedText {
  // The last record made new statements ('A', 'H', 'I'), which the text typed next goes into.
  bool fresh = false;
  // The last record made a declaration ('V'): its text may be built at once, and is typed as
  // before when it cannot be.
  bool declaration = false;
  std::vector<Obj**> statements;  // those statements, found when the first character is typed
  std::string text;               // what was typed since, as it stood (continuations included)
  // A statement's text read to be built at once: as read, and without line continuations.
  std::string directRaw, direct;
  // Where the reading stream puts what it reads while text for those statements is typed:
  // the characters typed, those the key handlers read ahead, and line continuations.
  std::string* capture = nullptr;
  int32_t line = 0;  // where that text starts (0: the stream counts no lines)
  // The object handles allocated before that text was typed (ObjHandleAllocCount): a tree is
  // no deeper than its nodes are many, so while the typing made fewer nodes than a statement
  // may be deep, no statement it typed into needs measuring.
  uint32_t handlesBefore = 0;
  // Typing stops once the caret lies deeper than any statement may go, or once typing the text
  // raised (failure: the code): the rest of the text is only kept, so that reading stays
  // linear in the text however deep it nests.
  int32_t sinceDepthCheck = 0;
  bool skipping = false;
  int16_t failure = 0;
  // What was kept, one entry per reason (in the order met): how many statements and cases, and
  // the line of the first.
  struct Kept {
    int16_t reason;
    int32_t count;
    int32_t firstLine;
  };
  std::vector<Kept> kept;

  // Starts the account of the next record's text; what was kept so far stays, and so does the
  // room of the text and statement lists (every statement of a file passes through them).
  void NextRecord() {
    fresh = false;
    statements.clear();
    text.clear();
    capture = nullptr;
    line = 0;
    handlesBefore = 0;
    sinceDepthCheck = 0;
    skipping = false;
    failure = 0;
  }
  void NoteKept(int16_t reason, int32_t count, int32_t where) {
    for (Kept& k : kept)
      if (k.reason == reason) {
        k.count += count;
        return;
      }
    kept.push_back(Kept{reason, count, where});
  }
};

namespace {

constexpr int32_t kDepthCheckEvery = 256;

// Whether a selection entry (the caret the text is typed at) lies more than kMaxTreeDepth
// levels below its statement; the walk up stops there.
bool CaretTooDeep() {
  for (int32_t k = 0; WorkingSel() != nullptr && k < kMaxSelEntries && WorkingSel()[k].obj != nullptr; ++k) {
    int32_t depth = 0;
    for (Obj** n = WorkingSel()[k].obj; n != nullptr && !IsProp(n); n = (*n)->parent)
      if (++depth > kMaxTreeDepth) return true;
  }
  return false;
}

// Moves what was put back (back holds the next to read last) into buffer, up to n bytes; the
// count moved. A stream that keeps put-back characters reads them this way before its inner one.
int32_t DrainPutBack(std::vector<int>& back, void* buffer, int32_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t got = 0;
  while (got < n && !back.empty()) {
    out[got++] = static_cast<uint8_t>(back.back());
    back.pop_back();
  }
  return got;
}

// The stream of a reading, over the opener's or paster's: everything read through it while
// typed.capture is set lands there too, and what is put back is taken out again. What is put
// back is held here, as much as is put back: a statement's text read ahead to be built at once
// goes back whole when it is to be typed after all.
class CapturingIStream : public oIStream {
 public:
  CapturingIStream(oIStream* inner, TypedText& typed) : inner_(inner), typed_(typed) {}
  int getChar() override {
    int c;
    if (!back_.empty()) {
      c = back_.back();
      back_.pop_back();
    } else {
      c = inner_->getChar();
    }
    if (c >= 0 && typed_.capture != nullptr) typed_.capture->push_back(static_cast<char>(c));
    return c;
  }
  void unGetChar(int c) override {
    if (c < 0) return;
    if (typed_.capture != nullptr && !typed_.capture->empty()) typed_.capture->pop_back();
    back_.push_back(c);
  }
  void getBinary(void* buffer, int32_t n, int32_t& got) override {
    auto* out = static_cast<char*>(buffer);
    got = DrainPutBack(back_, buffer, n);
    int32_t more = 0;
    if (got < n) inner_->getBinary(out + got, n - got, more);
    got += std::max(more, 0);
    if (typed_.capture != nullptr && got > 0) typed_.capture->append(out, static_cast<size_t>(got));
  }
  void close() override { inner_->close(); }
  int32_t tell() override { return inner_->tell() - static_cast<int32_t>(back_.size()); }
  void seek(int32_t offset) override {
    back_.clear();
    inner_->seek(offset);
  }
  oIStream* inner() const { return inner_; }

  // Reads the text of a statement, which starts with first (read already), up to the next
  // record or the end: raw as read, text without its line continuations. False when an escape
  // other than a well-formed continuation breaks it (the text read so far is in raw).
  bool ReadStatementText(int first, std::string& raw, std::string& text) {
    raw.assign(1, static_cast<char>(first));
    text.assign(1, static_cast<char>(first));
    for (;;) {
      const int c = getChar();
      if (c < 0) return true;
      if (c != kIntroducerChar && c != kIntroducer2Char) {
        raw.push_back(static_cast<char>(c));
        text.push_back(static_cast<char>(c));
        continue;
      }
      const int next = Peek();
      if (next != '\n') {
        back_.push_back(c);
        return next != ' ';
      }
      // A line continuation: the introducer, the line end and the blanks that start the next
      // line (Interp1Escape).
      raw.push_back(static_cast<char>(c));
      raw.push_back(static_cast<char>(getChar()));
      if (Peek() != ' ') return false;
      while (Peek() == ' ') raw.push_back(static_cast<char>(getChar()));
    }
  }
  // Puts text back from its character from on, to be read again.
  void PutBack(const std::string& text, size_t from) {
    for (size_t i = text.size(); i-- > from;) back_.push_back(static_cast<uint8_t>(text[i]));
  }

  static constexpr int kIntroducerChar = '~';
  static constexpr int kIntroducer2Char = 0xFF;

 private:
  // The next character, left to be read.
  int Peek() {
    if (back_.empty()) {
      const int c = inner_->getChar();
      if (c < 0) return c;
      back_.push_back(c);
    }
    return back_.back();
  }

  oIStream* inner_;
  TypedText& typed_;
  std::vector<int> back_;  // put back, the next to read last
};

// The first character of the text of the statements the last record made: when the text goes
// to one statement, the statement is built from the whole text at once (statement_text.h).
// False, with the text put back after first, when the text is to be typed.
bool BuildAtOnce(CapturingIStream& stream, TypedText& typed, int first, const oLineCountingIStream* lines) {
  if (first != '(' || !DirectStatementText()) return false;
  Sel* const sel = WorkingSel();
  if (sel == nullptr || sel[0].obj == nullptr || sel[0].where != kWhole || sel[1].obj != nullptr) return false;
  Obj** statement = GetObjProp(sel[0].obj);
  if (statement == nullptr || (*statement)->count <= FirstSubObj(statement) ||
      SubObj(statement, FirstSubObj(statement)) != sel[0].obj)
    return false;
  // The line the text starts on, before any of it is read: typing what is put back names it.
  typed.line = lines != nullptr ? lines->line() : 0;
  if (stream.ReadStatementText(first, typed.directRaw, typed.direct) && BuildStatementFromText(statement, typed.direct))
    return true;
  stream.PutBack(typed.directRaw, 1);
  return false;
}

int32_t CaseDepthOf(Obj** theory) {
  int32_t d = 0;
  for (Obj** t = theory; t != nullptr && IsTheory(t) && (*t)->type != oKind::MainTheory && d <= kMaxCaseDepth; t = (*t)->parent) ++d;
  return d;
}

// The statements the typed text went into are measured: those nested too deeply, or all of them
// when typing their text failed, have their expressions replaced by placeholders standing for
// the text, and the selection entries that lay inside them go to their first placeholder.
void KeepUnbuiltStatements(TypedText& typed) {
  // The fresh statements held a placeholder or two in each expression when their text started.
  constexpr uint32_t kFreshNodes = 16;
  const bool shallow = static_cast<uint32_t>(ObjHandleAllocCount()) - typed.handlesBefore + kFreshNodes <=
                       static_cast<uint32_t>(kMaxTreeDepth);
  if ((typed.failure == 0 && shallow) || typed.statements.empty()) {
    typed.NextRecord();
    return;
  }
  std::string text = std::move(typed.text);
  std::vector<Obj**> statements = std::move(typed.statements);
  const int16_t failure = typed.failure;
  const int32_t line = typed.line;
  typed.NextRecord();
  std::vector<Obj**> kept;
  for (Obj** s : statements) {
    bool keep = failure != 0;
    for (int32_t i = FirstSubObj(s); i < (*s)->count && !keep; ++i)
      keep = TreeDepth(SubObj(s, i), kMaxTreeDepth) > kMaxTreeDepth;
    if (keep && std::find(kept.begin(), kept.end(), s) == kept.end()) kept.push_back(s);
  }
  if (kept.empty()) return;
  Sel saved[kSelPairs];
  SaveSel(saved);
  Obj** owner[kSelPairs];
  for (int32_t k = 0; k < kMaxSelEntries && saved[k].obj != nullptr; ++k) owner[k] = GetObjProp(saved[k].obj);
  ZeroTheSel();
  for (Obj** s : kept) {
    for (int32_t i = FirstSubObj(s); i < (*s)->count; ++i) SetObj(s, i, NewUnk());
    KeepStatementText(s, oKeptText{0, text});
  }
  typed.NoteKept(failure != 0 ? failure : int16_t{kErrTooDeep}, static_cast<int32_t>(kept.size()), line);
  for (int32_t k = 0; k < kMaxSelEntries && saved[k].obj != nullptr; ++k) {
    if (std::find(kept.begin(), kept.end(), owner[k]) == kept.end()) {
      Select(saved[k].obj, saved[k].where);
    } else if ((*owner[k])->count > FirstSubObj(owner[k])) {
      Obj** first = SubObj(owner[k], FirstSubObj(owner[k]));
      bool already = false;
      for (int32_t j = 0; j < k; ++j) already = already || owner[j] == owner[k];
      if (!already) Select(first, kWhole);
    }
  }
}

}  // namespace

void NotebookReader::TellKept() {
  std::vector<TypedText::Kept> kept = std::move(typed_->kept);
  typed_->kept.clear();
  for (const TypedText::Kept& k : kept) {
    const char* format = oGetString(k.firstLine > 0 ? (k.count == 1 ? kMsgKeptOneAt : kMsgKeptSomeAt)
                                                    : (k.count == 1 ? kMsgKeptOne : kMsgKeptSome));
    char extra[256];
    if (k.count == 1)
      snprintf(extra, sizeof extra, format ? format : "%d", k.firstLine);
    else
      snprintf(extra, sizeof extra, format ? format : "%d %d", k.count, k.firstLine);
    oErrorAuxString(extra);
    oErrorDialog(k.reason);
    oErrorAuxString(nullptr);
  }
}

namespace {

// Record letter after an introducer: a case or graph whose nesting would pass kMaxCaseDepth is
// read as text up to its end record and kept whole in an empty case standing for it.
bool KeepTooDeepCase(NotebookReader& in, TypedText& typed, int letter, Sel* place) {
  if (letter != 'T' && letter != 'G' && letter != 'Z') return false;
  if (in.place().caseDepth + 1 <= kMaxCaseDepth) return false;
  const int32_t line = in.Line();
  std::string text;
  int32_t open = 1;
  for (;;) {
    int c = in.NextChar();
    if (c == kEnd) break;
    if (c != kIntroducer && c != kIntroducer2) {
      text.push_back(static_cast<char>(c));
      continue;
    }
    int selector = in.NextChar();
    if (selector == kEnd) {
      text.push_back(static_cast<char>(c));
      break;
    }
    if (selector == 'T' || selector == 'G' || selector == 'Z') ++open;
    if (selector == 't' && --open == 0) break;
    if (selector == 'e') {
      // The end of the notebook inside the case: the reading loop ends there.
      in.UnGetChar(selector);
      in.UnGetChar(c);
      break;
    }
    text.push_back(static_cast<char>(c));
    text.push_back(static_cast<char>(selector));
  }
  Obj** t = NewTheory();
  InsertReadStatement(t, place);
  KeepStatementText(t, oKeptText{static_cast<uint8_t>(letter), std::move(text)});
  Select(t, kWhole);
  typed.NoteKept(kErrTooDeep, 1, line);
  return true;
}

// Letters whose records belong to the graphs, comments and tables: until those register their
// readers such a record is something this program cannot read yet, not bad data.
constexpr const char* kLaterLetters = "DFGLORSXYZgQmP`N";

[[noreturn]] void BadData() { oError(kErrBadFileData); }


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

// Parses a decimal field like ParseNumber, of any number of digits, saturating at the ends of
// 64 bits; false when the text is not a number.
bool ParseSaturated(const char* text, int64_t* v) {
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (!(*p >= '0' && *p <= '9')) return false;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (value < INT64_MAX / 10) value = value * 10 + (*p - '0');
  if (*p != 0 && !IsFieldSpace(static_cast<uint8_t>(*p)) && static_cast<uint8_t>(*p) != 0xFF) return false;
  *v = negative ? -value : value;
  return true;
}

int64_t GetNumber(NotebookReader& in, int64_t min, int64_t max, int32_t size, int64_t widthMin, int64_t widthMax) {
  char buf[24];
  in.LayoutFields(buf, 1, size);
  if (buf[0] == '?') return min;
  int64_t v = 0;
  if (!ParseNumber(buf, &v) || v < widthMin || v > widthMax) BadData();
  if (v < min || v > max) {
    if (!mOptionModifier) BadData();
    v = std::clamp(v, min, max);
  }
  return v;
}

void SetPlace(NotebookReader& in, int32_t w, uint8_t level, int32_t start, Obj** theory) {
  in.places[w] = NotebookReader::Place{level, start, theory, 0, CaseDepthOf(theory)};
}

// The places of a reading: one per selection entry, each just behind the statement the entry
// lies in and its outline kids, or first in an empty theory.
void FixPlaces(NotebookReader& in) {
  in.whichPlace = 0;
  int32_t w = 0;
  for (int32_t k = 0; WorkingSel() != nullptr && WorkingSel()[k].obj != nullptr && w < kMaxReadPlaces; ++k) {
    Obj** s = GetObjProp(WorkingSel()[k].obj);
    if (s == nullptr) {
      // Keeps the places in step with the selection entries.
      Obj** main = MainTheory;
      SetPlace(in, w++, 0, main ? (*main)->count : 0, main);
      continue;
    }
    Obj** parent = (*s)->parent;
    if (parent != nullptr) {
      int32_t i = (*s)->index;
      while ((*s)->level == kInlineLevel && i > FirstProp(parent)) s = SubObj(parent, --i);
    }
    if (IsTheory(s) && (*s)->count <= FirstProp(s)) {
      SetPlace(in, w, 0, FirstProp(s), s);
    } else if (parent == nullptr) {
      // A whole main theory that holds statements: the text goes to its end.
      SetPlace(in, w, 0, (*s)->count, s);
    } else {
      SetPlace(in, w, (*s)->level, PropAndKids(parent, (*s)->index), parent);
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

void Interp1Escape(NotebookReader& in, Sel* place) {
  int c = in.NextChar();
  if (c == '\n') {
    if (in.NextChar() != ' ') BadData();
    do c = in.NextChar();
    while (c == ' ');
    if (c != kEnd) in.UnGetChar(c);
    Select(place->obj, place->where);
    return;
  }
  if (c == ' ') {
    Select(place->obj, place->where);
    return;
  }
  if (c < kFirstSelector || c >= kFirstSelector + kSelectors) BadData();
  if (KeepTooDeepCase(in, *in.typed_, c, place)) return;
  if (c == 'T' || c == 'G' || c == 'Z') ++in.place().caseDepth;
  if (c == 't' && in.place().caseDepth > 0) --in.place().caseDepth;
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
  reader(in, place);
}

void InterpText(NotebookReader& in) {
  FixPlaces(in);
  in.stillReading = 1;
  TypedText& typed = *in.typed_;
  typed = TypedText{};

  if (in.stream_ == nullptr) return;
  // The stream that counts lines, when it does: found once, not for every statement's text.
  const auto* lines = dynamic_cast<const oLineCountingIStream*>(in.stream_);
  CapturingIStream stream(in.stream_, typed);
  struct Restore {
    NotebookReader& in;
    oIStream* outer;
    ~Restore() {
      in.stream_ = outer;
      in.typed_->capture = nullptr;
    }
  } restore{in, in.stream_};
  in.stream_ = &stream;
  for (;;) {
    int c = in.NextChar();
    if (c == kIntroducer || c == kIntroducer2) {
      const int selector = in.NextChar();
      if (selector != kEnd) in.UnGetChar(selector);
      const bool record = selector != '\n' && selector != ' ';
      if (record) {
        // The introducer starts the next record: it is not part of the text typed.
        if (typed.capture != nullptr && !typed.capture->empty()) typed.capture->pop_back();
        KeepUnbuiltStatements(typed);
      }
      Sel saved[kSelPairs];
      SaveSel(saved);
      ZeroTheSel();
      int32_t n = 0;
      while (n < kMaxSelEntries && saved[n].obj != nullptr) ++n;
      if (n == 0) {
        Obj** main = MainTheory;
        int32_t count = main ? (*main)->count : 0;
        SetPlace(in, 0, 0, count, main);
        Sel entry{main, kWhole};
        if (main && count > FirstProp(main)) entry.obj = SubObj(main, count - 1);
        in.whichPlace = 0;
        Interp1Escape(in, &entry);
      } else if (n == 1) {
        in.whichPlace = 0;
        Interp1Escape(in, &saved[0]);
      } else {
        int32_t at = in.stream_->tell();
        for (int32_t k = 0; k < n && k < kMaxReadPlaces; ++k) {
          in.whichPlace = k;
          in.stream_->seek(at);
          Interp1Escape(in, &saved[k]);
        }
      }
      if (record) {
        typed.fresh = selector == 'A' || selector == 'H' || selector == 'I';
        typed.declaration = selector == 'V';
      }
    } else if (c == kEnd) {
      KeepUnbuiltStatements(typed);
      break;
    } else if ((typed.fresh || typed.declaration) && typed.capture == nullptr && BuildAtOnce(stream, typed, c, lines)) {
      // The statement's whole text is read and built.
      typed.fresh = false;
      typed.declaration = false;
    } else {
      typed.declaration = false;
      if (typed.fresh && typed.capture == nullptr) {
        // The first character typed into the statements the last record made.
        Sel* const sel = WorkingSel();
        for (int32_t k = 0; sel != nullptr && k < kMaxSelEntries && sel[k].obj != nullptr; ++k)
          if (Obj** s = GetObjProp(sel[k].obj)) typed.statements.push_back(s);
        typed.capture = &typed.text;
        typed.text.push_back(static_cast<char>(c));
        if (typed.line == 0) typed.line = lines != nullptr ? lines->line() : 0;
        typed.handlesBefore = static_cast<uint32_t>(ObjHandleAllocCount());
      }
      if (!typed.skipping && ++typed.sinceDepthCheck >= kDepthCheckEvery) {
        typed.sinceDepthCheck = 0;
        // Text typed into a statement the reading made is kept; text typed into one that was
        // there before (a paste into an equation) cannot be, and the reading is refused.
        if (CaretTooDeep()) {
          if (typed.capture == nullptr) oError(kErrTooDeep);
          typed.skipping = true;
        }
      }
      if (!typed.skipping) {
        // The key handlers type the character; an operator among them may read on from here.
        auto type = [&] {
          struct Typing {
            NotebookReader* outer;
            NotebookReader& in;
            ~Typing() {
              in.readAhead = 0;
              typingReader = outer;
            }
          } typing{typingReader, in};
          typingReader = &in;
          in.readAhead = 1;
          NotebookChar(c);
        };
        if (typed.capture == nullptr) {
          type();
        } else {
          // Text typed into statements the reading made: what the key handlers refuse (a
          // number too long, too many terms) keeps those statements as their text, and the
          // reading goes on. The user's cancel ends the reading.
          const int16_t code = oCatchError(type);
          if (code == kErrCancel) oError(code);
          if (code != 0) {
            oDropError();
            typed.failure = code;
            typed.skipping = true;
          }
        }
      }
    }
    oTakeABreath();
    if (!in.stillReading) break;
  }
  // One message for each reason something was kept: the notebook opens with the rest as it was.
  in.TellKept();
}

void ReadInObj(NotebookReader& in) {
  Session.Fortranish = 1;
  Session.FromKeyboard = 0;
  Session.FromFile = 1;
  int16_t err = oCatchError([&] { InterpText(in); });
  in.readAhead = 0;
  in.version150 = 0;
  in.version110 = 0;
  in.version100 = 0;
  RetroGradePrecedence(0);
  Session.FromFile = 0;
  if (err != 0) oError(err);
  SettleReadNotebook();
}

void SettleReadNotebook() {
  // The preferences read with the statements take effect and every size goes: the statements
  // read have none yet, and the window that shows the notebook sizes what it shows (a long
  // notebook only in part, deferred_layout.h). Nothing is sized here for a view that is
  // working during the reading either: it would only scroll to the last statement read, a
  // selection dropped right after.
  if (Notebook* nb = WorkingNotebook()) PrefsRead(*nb);
  ZeroTheSel();
}

// ---- the reader ----

NotebookReader::NotebookReader(oIStream* stream)
    : version(OwnVersionNumber()), stream_(stream), typed_(new TypedText) {}

NotebookReader::~NotebookReader() {
  delete typed_;
  Close();
}

void NotebookReader::Close() {
  oIStream* s = stream_;
  stream_ = nullptr;
  if (s != nullptr) s->close();
}

NotebookReader* TypingReader() { return typingReader; }

// ---- field parsers ----

void NotebookReader::LayoutFields(char* buf, int32_t count, int32_t size) {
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
        lastFieldEnd = c;
        break;
      }
      c = NextChar();
    }
  }
  buf[at] = 0;
}

int NotebookReader::LayoutString(char* buf, int32_t size) {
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

int16_t NotebookReader::GetShort(int16_t min, int16_t max) {
  return static_cast<int16_t>(GetNumber(*this, min, max, 15, INT16_MIN, INT16_MAX));
}

int32_t NotebookReader::GetLong(int32_t min, int32_t max) {
  return static_cast<int32_t>(GetNumber(*this, min, max, 20, INT32_MIN, INT32_MAX));
}

int32_t NotebookReader::GetClamped(int32_t min, int32_t max) {
  char buf[64];
  LayoutFields(buf, 1, sizeof buf);
  if (buf[0] == '?') return min;
  int64_t v = 0;
  if (!ParseSaturated(buf, &v)) BadData();
  return static_cast<int32_t>(std::clamp<int64_t>(v, min, max));
}

char* NotebookReader::ReadNewData(char* dst, int32_t count) {
  if (stream_ == nullptr) return nullptr;
  int32_t at = stream_->tell();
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
  stream_->seek(at);
  return complete ? dst : nullptr;
}

void NotebookReader::GetRect(oZone* z) {
  z->top = GetShort(-3000, 10000);
  z->left = GetShort(-3000, 10000);
  z->bottom = GetShort(-3000, 10000);
  z->right = GetShort(-3000, 10000);
}

Obj** NotebookReader::rs(Obj** top, uint8_t theoryWanted) {
  // The numbers run from the statement outward; all are read before any is resolved, so a
  // path that names nothing is still consumed whole.
  std::vector<int16_t> path;
  for (int16_t n = GetShort(-1, 32000); n != -1; n = GetShort(-1, 32000)) {
    if (path.size() >= 4096) BadData();
    path.push_back(n);
  }
  if (top == nullptr) BadData();
  Obj** item = top;
  int32_t offset = bottomOffset;
  rsOffset = bottomOffset;
  for (size_t k = path.size(); k-- > 0;) {
    int32_t i = path[k] + offset;
    if (i >= (*item)->count) BadData();
    Obj** next = SubObj(item, i);
    if (next == nullptr) BadData();
    bool mustBeTheory = k > 0 || theoryWanted;
    if (mustBeTheory) {
      if (!IsTheory(next)) BadData();
      offset = FirstProp(next);
      rsOffset = offset;
    }
    item = next;
  }
  return item;
}

Obj** NotebookReader::ReadPlacePath() {
  bottomOffset = place().startIndex;
  return rs(place().theory, 0);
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
  // At the end of the text reading stops after the last line end, on the line after it.
  lineEnded_ = c == '\n';
  return c;
}

void oLineCountingIStream::unGetChar(int c) {
  if (c < 0) return;
  if (c == '\n') --line_;
  // The character read before c is not kept: it is taken for no line end.
  lineEnded_ = false;
  back_.push_back(c);
}

void oLineCountingIStream::getBinary(void* buffer, int32_t n, int32_t& got) {
  auto* out = static_cast<uint8_t*>(buffer);
  got = DrainPutBack(back_, buffer, n);
  int32_t more = 0;
  if (got < n) inner_->getBinary(out + got, n - got, more);
  got += std::max(more, 0);
  // Line ends put back were taken off the count and are read again here, as well as those of
  // the inner stream. Pictures' records come this way, hundreds of megabytes of them: memchr
  // finds the line ends.
  const uint8_t* p = out;
  const uint8_t* const end = out + got;
  while ((p = static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
    ++line_;
    ++p;
  }
  if (got > 0) lineEnded_ = out[got - 1] == '\n';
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
  lineEnded_ = false;
  auto mark = std::find_if(marks_.begin(), marks_.end(), [offset](const auto& m) { return m.first == offset; });
  if (mark != marks_.end()) line_ = mark->second;
}

int32_t NotebookReader::Line() const {
  oIStream* stream = stream_;
  if (auto* capturing = dynamic_cast<CapturingIStream*>(stream)) stream = capturing->inner();
  auto* counting = dynamic_cast<oLineCountingIStream*>(stream);
  return counting ? counting->lineOfLastRead() : 0;
}
