// Statement records of notebook text. Each writer is held against its reader: what the writer
// puts out, the reader rebuilds, and the expressions between them are typed back.
#include "notebook/file_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge_effects.h"
#include "algebra/rules.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/kept_text.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "notebook/key_handlers.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "numeric/tables.h"
#include "platform/popup_values.h"
#include "core/real_to_int.h"

namespace {

// Added to out.count() to set lineBreakAt wherever a record has just begun a fresh line: at count
// 200 the mark becomes 245.
constexpr int32_t kLineRoom = 45;
// Must differ from kWhole: InsertReadStatement and rdThEnd take a theory selected with kWhole as
// one that is already complete.
constexpr uint32_t kInsideTheory = 12345;  // where code: the next statement goes inside
constexpr int32_t kDomainMenu = 229;

// Callers rely on this never returning: several dereference the pointer they have just tested.
[[noreturn]] void BadData() { oError(kErrBadFileData); }

// Turns the end of the text into an error, so that a record cut off after its letter does not fall
// through to a default kind.
int ReadFieldChar(NotebookReader& in) {
  int c = in.NextChar();
  if (c < 0) BadData();
  return c;
}

void SelectWhole(Obj** s) { Select(s, kWhole); }

// Conclusions are written as ~A too; rdSteps or rdContingency turns the statement back into a
// conclusion when its derivation or dependencies are read. The ~d has to follow ~p, because
// rdDefinition marks the statement that rdPropInfo leaves selected.
void txAssumConclude(NotebookWriter& out, Obj** s) {
  out.put("~A");
  txAllSubs(out, s);
  txPropInfo(out, s);
  if (EqData(s)->flags & kEquationDefinition) out.put("~d");
}

// The rule kind as its letter; kinds beyond the three named ones are 'o' (0x00 in older text).
char RuleLetter(int32_t kind) { return kind == 1 ? 's' : kind == 2 ? 'e' : kind == 3 ? 't' : 'o'; }

}  // namespace

// The cases are tried in order: no usable statement, a graph's inside, a closed theory, and any
// other place, which InsertProp handles. A selected statement without a parent counts as the main
// theory itself.
void InsertReadStatement(Obj** statement, Sel* place) {
  Obj** at = place != nullptr ? place->obj : nullptr;
  Obj** prop = at != nullptr ? GetObjProp(at) : nullptr;
  if (prop == nullptr || (*prop)->parent == nullptr) {
    // Nothing selected, or a whole main theory: the statement goes to the end.
    Obj** theory = prop != nullptr ? prop : MainTheory;
    if (theory == nullptr) BadData();
    AppendProp(statement, theory);
    return;
  }
  if (IsGraph(prop) && at != prop) {
    // Right after a graph's fixed children: the statement is the graph's first row (a graph
    // saved while animated holds the definition row of its parameter).
    (*statement)->level = 0;
    // FirstProp is the index just behind the fixed children, so the new row lands ahead of any
    // rows the graph already has.
    InsertObj(prop, FirstProp(prop), statement);
    ChangeObjNotebook(prop);
    return;
  }
  if (IsTheory(prop) && at == prop && place->where == kWhole) {
    // A theory selected as a whole (closed by its record t) is followed, not entered.
    Obj** parent = (*prop)->parent;
    // A theory that continues a row has no outline depth of its own, so the depth comes from the
    // statement that starts the row. If that one is missing or inline as well, depth 0 is used.
    Obj** start = (*prop)->level == kInlineLevel ? StartOfRowProp(prop) : prop;
    uint8_t level = start != nullptr && (*start)->level != kInlineLevel ? (*start)->level : 0;
    (*statement)->level = level;
    InsertObj(parent, PropAndKids(parent, (*prop)->index), statement);
    // Clears the valid size on the statement and on every ancestor up to the root, since each of
    // them encloses the new content.
    for (Obj** o = statement; o != nullptr; o = (*o)->parent) (*o)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
    ChangeObjNotebook(parent);
    return;
  }
  InsertProp(statement, at);
}

// ---- writers ----

void txPropInfo(NotebookWriter& out, Obj** s) {
  uint8_t f = (*s)->flags;
  // Collapsed is 1 and locked is 2, the 0 to 3 that rdPropInfo accepts. A statement with both
  // flags at level 2 gives "~p3", a line feed, then "2 ".
  int32_t flags = ((f & kFlagCollapsed) ? 1 : 0) | ((f & kFlagLocked) ? 2 : 0);
  out.putF("~p%d\n%d ", flags, static_cast<int>((*s)->level));
  out.lineBreakAt = out.count() + kLineRoom;
}

void txAssum(NotebookWriter& out, Obj** s) { txAssumConclude(out, s); }

void txConclude(NotebookWriter& out, Obj** s) {
  txAssumConclude(out, s);
  // Without the steps the text still says ~A only; the ~c record that txAllConc writes at the end
  // then restores the conclusion.
  if (out.conclusionSteps == 1) {
    out.put("~s");
    WriteSteps(out.stream(), s);
  }
}

void txPageBreak(NotebookWriter& out, Obj** s) {
  out.put("~B?");
  txPropInfo(out, s);
}

void txRule(NotebookWriter& out, Obj** s) {
  out.put("~H");
  out.putChar(RuleLetter(RuleKind(s)));
  txAllSubs(out, s);
  txPropInfo(out, s);
}

void txIndep(NotebookWriter& out, Obj** s) {
  int32_t kind = KindRecord<IndepData>(s)->popup.value;
  out.put("~I");
  out.putChar(kind == 1 ? 'e' : kind == 2 ? 'a' : '-');
  txAllSubs(out, s);
  txPropInfo(out, s);
}

void txVarDef(NotebookWriter& out, Obj** s) {
  const VarDefData* d = KindRecord<VarDefData>(s);
  int32_t cls = d->classPopup.value;
  static const char kClassLetters[] = "-cvmdf";
  out.put("~V?");
  // The letter is picked by position, so class 3 gives 'm'; a class outside 0 to 5 is written as
  // 'f', which rdVarDef reads as 5.
  out.putChar(cls >= 0 && cls <= 5 ? kClassLetters[cls] : 'f');
  out.putF("%d ", static_cast<int>(static_cast<int16_t>(d->behaviorPopup.value)));
  txAllSubs(out, s);
  txPropInfo(out, s);
}

void txTheory(NotebookWriter& out, Obj** s) {
  if (const oKeptText* kept = KeptTextOf(s); kept != nullptr && kept->record != 0) {
    // A case nested too deeply to build, kept whole as it was read.
    const char head[3] = {'~', static_cast<char>(kept->record), 0};
    out.put(head);
    // The kept text goes out by its length, unparsed, so the case is written again just as it was
    // read.
    out.putText(kept->text.data(), static_cast<int32_t>(kept->text.size()));
  } else {
    out.put("~T");
    txAllProps(out, s);
  }
  // Written for built and kept cases alike. rdThEnd selects the theory, so the ~p that follows
  // describes the theory and not its last statement.
  out.put("~t");
  txPropInfo(out, s);
}

// Writes one ~c record per conclusion, going down into nested theories: the number of
// dependencies, the conclusion's own path, then one path for each dependency.
void txAllConc(NotebookWriter& out, Obj** theory) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if ((*s)->type == oKind::Conclusion) {
      // The paths are checked first: a record that names nothing would make the text
      // unreadable, so it is left out, and a dependency that cannot be named is not counted.
      if (!CanSaveSpot(s)) {
        ErrorNObjDialog(kErrUnwritablePath, s);
        continue;
      }
      // Collected before anything is written because the count comes first: with three
      // dependencies of which one cannot be named, the record starts with ~c2 and two paths
      // follow.
      std::vector<Obj**> deps;
      Obj** list = DependencyList(s);
      int32_t n = list != nullptr ? ContingCount(list) : 0;
      for (int32_t k = 0; k < n; ++k) {
        Obj** dep = ContingAt(list, k);
        if (CanSaveSpot(dep)) deps.push_back(dep);
        else ErrorNObjDialog(kErrUnwritablePath, s);
      }
      out.putF("~c%d\n", static_cast<int>(deps.size()));
      SaveSpot(out, s);
      for (Obj** dep : deps) SaveSpot(out, dep);
    } else if (IsTheory(s)) {
      txAllConc(out, s);
    }
  }
}

// Dependencies come after all statements because rdContingency looks its paths up in the tree,
// where both the conclusion and what it rests on must already stand.
void txMTheory(NotebookWriter& out, Obj** mainTheory) {
  txAllProps(out, mainTheory);
  txAllConc(out, mainTheory);
}

// ---- readers ----

void rdAssum(NotebookReader&, Sel* place) {
  // The statement starts with a placeholder, which is left selected so that the expression text
  // after the record is typed into it.
  Obj** s = NewAssum(NewUnk());
  InsertReadStatement(s, place);
  Select(SubObj(s, 0), kWhole);
}

void rdDefinition(NotebookReader&, Sel* place) {
  Obj** s = place->obj != nullptr ? GetObjProp(place->obj) : nullptr;
  if (s == nullptr || !IsEquation(s)) BadData();
  EqData(s)->flags |= kEquationDefinition;
  SelectWhole(s);
}

void rdSteps(NotebookReader& in, Sel* place) {
  Obj** s = place->obj;
  // The selection must be the statement itself, as rdPropInfo leaves it; unlike rdDefinition, this
  // does not climb from an inner expression.
  if (s == nullptr || ((*s)->type != oKind::Assumption && (*s)->type != oKind::Conclusion)) BadData();
  TxConclusion(s, nullptr);
  // The steps are taken straight from the stream, not typed through the key handlers; the version
  // tells ReadSteps which program version wrote them.
  ReadSteps(s, in.stream(), in.version);
  SelectWhole(s);
}

void rdPageBreak(NotebookReader&, Sel* place) {
  Obj** s = NewObj('B', 0);
  InsertReadStatement(s, place);
  SelectWhole(s);
}

void rdRule(NotebookReader& in, Sel* place) {
  int c = ReadFieldChar(in);
  // The inverse of RuleLetter; any letter other than the three named ones gives kind 4.
  int32_t kind = c == 's' ? 1 : c == 'e' ? 2 : c == 't' ? 3 : 4;
  Obj** s = NewRule(NewUnk(), NewUnk());
  SetRuleKind(s, kind);
  InsertReadStatement(s, place);
  Select(SubObj(s, 0), kWhole);
}

void rdIndep(NotebookReader& in, Sel* place) {
  int c = ReadFieldChar(in);
  Obj** s = NewIndep(NewUnk(), c == 'a' ? 2 : 1);
  InsertReadStatement(s, place);
  Select(SubObj(s, 0), kWhole);
}

void rdVarDef(NotebookReader& in, Sel* place) {
  ReadFieldChar(in);  // the reserved '?'
  int c = ReadFieldChar(in);
  int32_t cls = c == 'c' ? 1 : c == 'v' ? 2 : c == 'm' ? 3 : c == 'd' ? 4 : 5;
  char word[256];
  in.LayoutString(word, sizeof word);
  int32_t value = std::max<int32_t>(NameToID(word), 0);
  int32_t item = oLookupPopupValue(kDomainMenu, value);
  // The menu has no item for this value. Item 1 of the menu is used, code 229 * 256 + 1 = 58625,
  // and the value is fetched again from it so that value and item code agree.
  if (item == 0) {
    oInfoDialog(kInfoNoDomainItem);
    item = kDomainMenu << 8 | 1;
    value = oPopupTableValue(item);
  }
  Obj** s = NewVarDef(NewUnk(), cls);
  VarDefData* d = KindRecord<VarDefData>(s);
  d->behaviorPopup.value = value;
  d->behaviorPopup.itemCode = item;
  InsertReadStatement(s, place);
  Select(SubObj(s, 0), kWhole);
}

void rdCaseTheory(NotebookReader& in, Sel* place) {
  Obj** t = NewTheory();
  InsertReadStatement(t, place);
  Select(t, kInsideTheory);
  // Stops at 255, since wrapping to 0 would make rdPropInfo take the nested statements for
  // top-level ones and add the start level to them.
  if (in.place().theoryLevel < 255) ++in.place().theoryLevel;
}

void rdThEnd(NotebookReader& in, Sel* place) {
  Obj** s = place->obj != nullptr ? GetObjProp(place->obj) : nullptr;
  Obj** closing = s;
  // A whole statement was the last one read inside: the theory around it is closed. A
  // selection inside a statement is an empty theory (or a graph without plots) itself.
  if (s != nullptr && place->obj == s && place->where == kWhole) closing = (*s)->parent;
  // Stops at 0, as the text may close a theory that it did not open.
  if (in.place().theoryLevel > 0) --in.place().theoryLevel;
  if (closing == nullptr || (*closing)->type == oKind::MainTheory) return;
  SelectWhole(closing);
}

void rdContingency(NotebookReader& in, Sel* place) {
  int32_t n = in.GetShort(0, 30000);
  Obj** c = in.ReadPlacePath();
  // The conclusion was written as ~A, so unless a ~s record came with it, it is still an
  // assumption here.
  if ((*c)->type == oKind::Assumption) TxConclusion(c, nullptr);
  else if ((*c)->type != oKind::Conclusion) BadData();
  bool appending = true;
  for (int32_t k = 0; k < n; ++k) {
    // Each path is caught on its own so that one bad path does not end the reading. Of three paths
    // with the second failing, the first stays attached, one alert appears, and the third is read
    // but not attached.
    int16_t err = oCatchError([&] {
      Obj** dep = in.ReadPlacePath();
      if (appending) AppendConting(c, dep);
    });
    // A cancel or a lack of memory concerns the whole reading, not this path, so it is raised
    // again.
    if (err == kErrCancel || err == kErrMemFull) oError(err);
    if (err != 0) {
      if (appending) ErrorNObjDialog(kErrDependencyLost, c);
      appending = false;
      // At the end of the text no further path can follow.
      int next = in.NextChar();
      if (next < 0) break;
      in.UnGetChar(next);
    }
  }
  // The record changes a statement elsewhere, so the place gets back the selection it had before.
  Select(place->obj, place->where);
}

void rdPropInfo(NotebookReader& in, Sel* place) {
  Obj** s = place->obj != nullptr ? GetObjProp(place->obj) : nullptr;
  if (s == nullptr) BadData();
  int32_t flags = in.GetShort(0, 3);
  int32_t level = in.GetShort(0, 255);
  uint8_t& f = (*s)->flags;
  // Replaces just these two bits; the statement's other flags stay as they are.
  f = static_cast<uint8_t>((f & ~(kFlagCollapsed | kFlagLocked)) | ((flags & 1) ? kFlagCollapsed : 0) |
                           ((flags & 2) ? kFlagLocked : 0));
  Obj** theory = (*s)->parent;
  bool first = theory != nullptr && (*s)->index <= FirstProp(theory);
  // An inline statement continues the row above it, which the first statement of a theory does not
  // have.
  if (level == kInlineLevel && !first) {
    (*s)->level = kInlineLevel;
  } else {
    if (level == kInlineLevel) level = 0;  // nothing above to continue
    // Statements outside any theory the text opened are shifted to the depth of the place: level 1
    // pasted at start level 2 becomes 3. Inside an opened theory levels count from that theory.
    if (in.place().theoryLevel == 0) level += in.place().startLevel;
    level = std::min<int32_t>(level, kMaxOutlineLevel);
    if (theory == nullptr) {
      (*s)->level = static_cast<uint8_t>(level);
    } else if (first) {
      // The first statement is held at level 0; when that changes the level read, the statement is
      // also shown expanded.
      if (level != 0) (*s)->flags &= static_cast<uint8_t>(~kFlagCollapsed);
      (*s)->level = 0;
    } else {
      // Goes back to the start of the row above, because inline statements carry no outline depth
      // to compare with.
      int32_t i = (*s)->index - 1;
      while (i > FirstProp(theory) && (*SubObj(theory, i))->level == kInlineLevel) --i;
      int32_t above = (*SubObj(theory, i))->level;
      if (above == kInlineLevel) above = 0;
      // A statement may be at most one level deeper than the row above: level 4 below level 1
      // becomes 2, and the statement is expanded.
      if (level > above + 1) {
        level = above + 1;
        (*s)->flags &= static_cast<uint8_t>(~kFlagCollapsed);
      }
      (*s)->level = static_cast<uint8_t>(level);
    }
  }
  // Records that may follow, such as ~d, ~s or ~t, act on the statement selected here.
  SelectWhole(s);
}

void rdEOF(NotebookReader& in, Sel*) {
  // Takes the one character behind the record letter, so that it is not typed.
  in.NextChar();
  // ReadInSafely tells a complete file from one cut short by this flag.
  in.stillReading = 0;
}

namespace {
// One blank-separated field of at most 96 characters.
void TableField(NotebookReader& in, char* buf) {
  int c = in.NextChar();
  while (c == ' ') c = in.NextChar();
  int32_t n = 0;
  while (c >= 0 && c != ' ' && c != '\n') {
    // With the ending zero a field needs up to 97 bytes, so buf must hold at least that many.
    if (n >= 96) BadData();
    buf[n++] = static_cast<char>(c);
    c = in.NextChar();
  }
  if (n == 0) BadData();
  buf[n] = 0;
  // The line end is put back for rdTable, whose skip to the end of the header line would otherwise
  // swallow the first line of values.
  if (c == '\n') in.UnGetChar(c);
}
}  // namespace

void txTable(NotebookWriter& out, Obj** s) {
  // Must come before the copy below, so that the header and the values describe the same refreshed
  // table.
  if (KnowledgeEffects().RefreshTable) KnowledgeEffects().RefreshTable(s);
  const TableData d = *TableRec(s);
  const int32_t flags = ((d.flags & kTableDetails) ? 1 : 0) | ((d.flags & kTableDefinition) ? 2 : 0);
  out.putF("~N%c%d %d ", (d.flags & kTableComplex) ? 'C' : 'R', static_cast<int>(d.kind), flags);
  char buf[48];
  FormatReal(d.start, buf, true, 1);
  out.put(buf);
  out.put(" ");
  FormatReal(d.step, buf, true, 1);
  out.put(buf);
  out.putF(" %d ? ? ? ?\n", static_cast<int>(d.count));
  std::string values = TableText(s);
  out.putText(values.data(), static_cast<int32_t>(values.size()));
  // The values end with a line feed: the head starts a fresh line.
  out.lineBreakAt = out.count() + kLineRoom;
  // The head is an ordinary expression and comes last, since rdTable selects it for typing once
  // the values are in.
  PutObj(out, TableHead(s), 0);
  txPropInfo(out, s);
}

void rdTable(NotebookReader& in, Sel* place) {
  int c = ReadFieldChar(in);
  if (c != 'R' && c != 'C') BadData();
  const bool complex = c == 'C';
  in.GetShort(1, 1);
  const int16_t flags = in.GetShort(0, 15);
  char field[100];
  TableField(in, field);
  const double start = StringToReal(field);
  TableField(in, field);
  const double step = StringToReal(field);
  TableField(in, field);
  // Read as a text field, not with GetShort, so the count is not held to 16 bits and a line end
  // right behind it is kept for the loop below.
  const int32_t count = oRealToInt32(StringToReal(field));
  if (count < 0) BadData();
  // Skips the rest of the header line, including the four '?' fields that txTable writes.
  for (c = in.NextChar(); c >= 0 && c != '\n'; c = in.NextChar()) {
  }
  Obj** t = NewTable(1, complex, 0);
  // Until it is inserted the table belongs to no notebook; this disposes of it when reading the
  // values raises an error.
  struct Owner {
    Obj** t;
    ~Owner() {
      if (t) DisposeObj(t);
    }
  } owner{t};
  TableRec(t)->flags = static_cast<uint8_t>(TableRec(t)->flags | ((flags & 1) ? kTableDetails : 0) |
                                            ((flags & 2) ? kTableDefinition : 0));
  TableRec(t)->start = start;
  TableRec(t)->step = step;
  ReadInTable(t, count, in.stream());
  // The values must be as many as the header announced, otherwise the record is refused before it
  // reaches the notebook.
  if (TableRec(t)->count != count) BadData();
  // Ownership ends here, because from the insertion on the notebook's tree holds the table.
  owner.t = nullptr;
  InsertReadStatement(t, place);
  Select(TableHead(t), kWhole);
}

// Has to run before any text is read, as a letter without a reader raises an error. Case matters:
// 'T' opens a theory and 't' closes it, 'V' defines a variable and 'v' gives the version.
void InstallRecordReaders() {
  RegisterRecordReader('A', rdAssum);
  RegisterRecordReader('B', rdPageBreak);
  RegisterRecordReader('H', rdRule);
  RegisterRecordReader('I', rdIndep);
  RegisterRecordReader('N', rdTable);
  RegisterRecordReader('T', rdCaseTheory);
  RegisterRecordReader('V', rdVarDef);
  RegisterRecordReader('c', rdContingency);
  RegisterRecordReader('d', rdDefinition);
  RegisterRecordReader('e', rdEOF);
  RegisterRecordReader('f', rdPrefs);
  RegisterRecordReader('p', rdPropInfo);
  RegisterRecordReader('s', rdSteps);
  RegisterRecordReader('t', rdThEnd);
  RegisterRecordReader('v', rdVersion);
  RegisterRecordReader('w', rdWinInfo);
}
