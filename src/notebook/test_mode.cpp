// The developer test mode: the key filter, the test actions and the regression harness.
#include "notebook/test_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/object_heap.h"
#include "editor/enode.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "algebra/conclusions.h"
#include "notebook/command_registry.h"
#include "notebook/comments.h"
#include "notebook/hilite.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/pane.h"
#include "platform/pixmap.h"
#include "notebook/file_view.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"

namespace {

// The developers' code; a setting may replace it (TestAccessCode).
constexpr char kDefaultAccessCode[] = "quasarbox";
constexpr size_t kAccessCodeLength = 9;

// The manipulations the harness runs, by the names its directives use.
constexpr struct {
  const char* name;
  const char* command;
} kManipulations[] = {
    {"Simplify", "DoSimplify"},       {"Calculate", "DoCalculate"},
    {"Expand", "DoSuperExpand"},      {"Collect", "DoCollect"},
    {"Factor", "DoFactor"},           {"FactorNice", "DoFactorNice"},
    {"Isolate", "DoIsolate"},         {"Apply", "DoApply"},
    {"Transform", "DoTransform"},     {"UnCalculate", "DoUnCalculate"},
    {"MiniExpand", "DoExpand"},       {"Substitute", "DoSubstitute"},
    {"Taylor", "DoTaylor"},           {"IntegrateByParts", "DoIntegrateByParts"},
    {"IntegrateByUSub", "DoIntegrateByUSub"}, {"Commute", "DoCommute"},
    {"MoveOver", "DoMoveOver"},
};

// Graph kinds: a minor kind is made by the graph command with 2 and its type, a major kind with
// its type and 0.
struct GraphKind {
  const char* name;
  int32_t type;
};
constexpr GraphKind kMinorGraphKinds[] = {
    {"Linear", 129},         {"Semilog", 642},        {"SemilogX", 387},       {"LogLog", 900},
    {"Polar", 1157},         {"Complex", 196},        {"Density", 21},         {"Contour", 22},
    {"ZeroContour", 151},    {"Color", 216},          {"Illuminated", 217},    {"Spherical", 1114},
    {"Cylindrical", 1115},   {"Scatter", 161},        {"ScatSemilog", 674},    {"ScatSemilogX", 419},
    {"ScatLogLog", 932},     {"ScatPolar", 1189},     {"ScatThreeD", 230},     {"Parametric", 177},
    {"ParametricThreeD", 242}, {"Implicit", 180},     {"Field", 156},          {"FieldThreeD", 114},
    {"NoviceGraph", 182},
};
constexpr GraphKind kMajorGraphKinds[] = {
    {"AddLine", 3},  {"AddSurface", 4}, {"AddContour", 5}, {"AddScatter", 6},   {"AddAxes", 7},
    {"AddGrids", 8}, {"AddField", 9},   {"AddTag", 10},    {"AddImplicit", 95},
};

const char* ManipulationCommand(const std::string& name) {
  for (const auto& m : kManipulations)
    if (name == m.name) return m.command;
  return nullptr;
}

const GraphKind* FindGraphKind(const std::string& name, const GraphKind* first, const GraphKind* last) {
  for (const GraphKind* k = first; k != last; ++k)
    if (name == k->name) return k;
  return nullptr;
}

// ---- random test data ----

// The lowest bits of a random number, whatever its sign.
uint32_t LowBits(int32_t u, uint32_t mask) { return static_cast<uint32_t>(u) & mask; }

// A random number other than 0 (a divisor).
int32_t NonZeroRandom() {
  int32_t v = TestRandom();
  while (v == 0) v = TestRandom();
  return v;
}

// ---- the harness ----

// A comment's directive: the first character of its text's first element, and the name that
// follows it in that element or, when the element holds only the character, in the next one.
struct Directive {
  char kind = 0;
  std::string name;
};

const eWord* AsWord(const eExpr* e) { return e && e->isWord() ? static_cast<const eWord*>(e) : nullptr; }

Directive ReadDirective(Obj** comment) {
  Directive d;
  const CommentData* data = CommentOf(comment);
  if (!data || !data->text) return d;
  // Down through the header and the rows to the first element that is not a row.
  const eExpr* parent = nullptr;
  const eExpr* e = data->text;
  while (e && (e->isString() || e == data->text) && e->count > 0) {
    parent = e;
    e = e->get(0);
  }
  const eWord* word = AsWord(e);
  if (!word || word->length == 0) return d;
  d.kind = word->text()[0];
  if (word->length > 1) {
    d.name.assign(word->text() + 1, static_cast<size_t>(word->length - 1));
  } else if (parent && parent->count > 1) {
    if (const eWord* next = AsWord(parent->get(1))) d.name.assign(next->text(), static_cast<size_t>(next->length));
  }
  return d;
}

Notebook* ActiveNb() { return WorkingNotebook(); }

// Shows where the harness stopped: the notebook's pictures drawn anew, the selection in view.
void ShowThePlace() {
  if (Notebook* nb = ActiveNb()) DePixNotebook(nb);
  ScrollToCurrentSel();
}

[[noreturn]] void FailShowing(Obj** shown) { ErrorNObj(kErrTestFailed, shown); }

// The failure of a result: the statements to compare are selected and in view; the error shows
// the number 1.
[[noreturn]] void FailResult() {
  ShowThePlace();
  Obj** one = NewInt(1);
  struct Free {
    Obj** o;
    ~Free() { DisposeObj(o); }
  } free{one};
  ErrorNObj(kErrTestFailed, one);
}

bool SelectedWhole(Obj** obj) {
  if (!WorkingSel()) return false;
  for (int32_t i = 0; WorkingSel()[i].obj; ++i)
    if (WorkingSel()[i].obj == obj) return true;
  return false;
}

void ApplyDirective(const Directive& d) {
  switch (d.kind) {
    case '#': Session.manipname = d.name; break;
    case '@': Session.gnname = d.name; break;
    case '(':
    case ')':
      if (WorkingPrefs()) {
        WorkingPrefs()->autoSimplify = d.kind == ')' ? 1 : 0;
        ChangeNotebook();
        ActualizePrefs();
      }
      break;
    default: break;
  }
}

// Selects the parts a group's test works on (the group is the statements i..e-1).
void SelectGroup(Obj** theory, int32_t i, int32_t e) {
  Obj** assumption = SubObj(theory, i);
  ZeroTheSel();
  if (e - i == 1) {
    Select(IsEquation(assumption) ? SubObj(assumption, 0) : assumption, kWhole);
    return;
  }
  if (!Session.gnname.empty()) {
    const uint8_t level = RowLevel(assumption);
    for (int32_t k = i; k < e; ++k) {
      Obj** s = SubObj(theory, k);
      if (IsEquation(s)) {
        Select(SubObj(s, 0), kWhole);
      } else if ((*s)->type == oKind::Table) {
        Select(SubObj(s, FirstSubObj(s)), kWhole);
      } else if (IsGraph(s)) {
        Obj** copy = DupObj(s);
        (*copy)->level = level;
        InsertObj(theory, e, copy);
        InvalidateSizeUpward(copy);
        Select(copy, kWhole);
      } else {
        FailShowing(assumption);
      }
    }
    return;
  }
  if (!Session.manipname.empty()) {
    Obj** whole = SubObj(assumption, 0);
    for (int32_t k = i + 1; k < e; ++k) {
      Obj** s = SubObj(theory, k);
      if (!IsEquation(s)) continue;
      Obj** expected = SubObj(s, 0);
      if (IsSameThing(whole, expected)) {
        Select(whole, kWhole);
      } else if (!SelectMe(whole, expected)) {
        Select(expected, kWhole);
      }
    }
  }
}

// Runs the group's named test; false when no name is set.
bool RunGroupTest() {
  if (!Session.manipname.empty()) {
    const char* command = Session.manipname.size() <= kTestNameLength ? ManipulationCommand(Session.manipname) : nullptr;
    if (!command) oError(kErrUnknownManipulation);
    RunCommand(command, 0);
    return true;
  }
  if (!Session.gnname.empty()) {
    const std::string& name = Session.gnname;
    const bool fits = name.size() <= kTestNameLength;
    if (const GraphKind* k = fits ? FindGraphKind(name, std::begin(kMinorGraphKinds), std::end(kMinorGraphKinds)) : nullptr) {
      RunCommand("DoNewGraphStuff", CommandCall{2, k->type});
    } else if (const GraphKind* m = fits ? FindGraphKind(name, std::begin(kMajorGraphKinds), std::end(kMajorGraphKinds)) : nullptr) {
      RunCommand("DoNewGraphStuff", CommandCall{m->type, 0});
    } else {
      oError(kErrUnknownGraphKind);
    }
    return true;
  }
  return false;
}

// The expression a statement is compared by: an equation's, else the statement itself.
Obj** Compared(Obj** s) { return IsEquation(s) ? SubObj(s, 0) : s; }

void DeleteStatement(Obj** theory, int32_t i) {
  Obj** p = SubObj(theory, i);
  PropFuneral(p);
  LiteDeSize(p);
  Unselect(p);
  DeleteObj(theory, i, i + 1);
  if (Notebook* nb = ActiveNb()) DeDrawNotebook(nb);
}

// Tests the group the assumption at i opens; answers where the walk goes on.
int32_t TestGroup(Obj** theory, int32_t i) {
  Obj** assumption = SubObj(theory, i);
  const int32_t e = PropAndInlaws(theory, i);
  // A group without a name is passed over before anything is asked of it: every new notebook
  // ends in a plain assumption, which would otherwise fail for the lack of a statement after it.
  SelectGroup(theory, i, e);
  if (Session.manipname.empty() && Session.gnname.empty()) return PropAndKids(theory, i);
  if (e >= (*theory)->count) {
    ShowThePlace();
    FailShowing(assumption);
  }
  RunGroupTest();
  if ((*theory)->count < e + 2) FailShowing(assumption);
  seqDifferentProp = nullptr;
  if (!IsSameThing(Compared(SubObj(theory, e)), Compared(SubObj(theory, e + 1)))) FailResult();
  DeleteStatement(theory, e + 1);
  ZeroTheSel();
  return PropAndKids(theory, (*assumption)->index);
}

// ---- the memory report ----

int64_t StackSpace() {
  oStackOverflow();  // reads the limit from the system on first use
  const char here = 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  return mStackLimit != 0 && at > mStackLimit ? static_cast<int64_t>(at - mStackLimit) : 0;
}

void MemoryReport() {
  oPane* pane = NotebookHooks().PalettePane ? NotebookHooks().PalettePane() : nullptr;
  if (!pane) return;
  const int64_t free = mMemoryBudget() - mAllocatedBytes();
  const int64_t purgeable = oPurgeablePixMapBytes();
  const int64_t total = free + purgeable;
  const int64_t consumed = Session.lastpmem - total;
  Session.lastpmem = total;
  char line[200];
  pane->eraseZone(&pane->portZone);
  const int32_t font = TheDisplayStyle.oDialogFont;  // the report is written in the dialog font
  snprintf(line, sizeof line, "%lld free by, %lld purgeable by, %lld total (consumed/leaked: %lld).",
           static_cast<long long>(free), static_cast<long long>(purgeable), static_cast<long long>(total),
           static_cast<long long>(consumed));
  pane->drawString(line, font, 10, 15);
  snprintf(line, sizeof line, "%lld contiguous; %lld stack space.", static_cast<long long>(free),
           static_cast<long long>(StackSpace()));
  pane->drawString(line, font, 10, 30);
  if (Notebook* nb = ActiveNb(); nb && nb->mainTheory) {
    int32_t count = 0;
    int64_t bytes = 0;
    TopNBCount(nb->mainTheory, &count, &bytes);
    count += 1;
    bytes += _GetObjHandleSize(nb->mainTheory) + 8;
    snprintf(line, sizeof line, "Top notebook: %d obj's, totalling %lld bytes (%lld avg each).", count,
             static_cast<long long>(bytes), static_cast<long long>(bytes / count));
    pane->drawString(line, font, 10, 45);
  }
  mDumpObjMemory();
  ++Session.omind;
}

// ---- the resolution cycle ----

void CycleResolution() {
  DisplayStyle& style = TheDisplayStyle;  // the screen's resolution is the whole program's
  int32_t& sixteen = style.oScreenSixteenPoints;
  sixteen = sixteen == 16 ? 22 : sixteen == 22 ? 67 : 16;
  style.oScreenOnePoint = std::max(1, (sixteen + 8) / 16);
  oInvalidatePixMaps();
  if (oDesktop && oDesktop->firstChild) {
    oPane* window = oDesktop->firstChild;
    window->sixteenPoints = sixteen;
    window->onePoint = style.oScreenOnePoint;
    window->invalidate(nullptr);
    fixres(style, window->firstChild);
    fixres(style, window->next);
  }
  // Every view's notebook is laid out anew at the new units.
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) {
    for (int32_t v = 0; v < nb->viewCount; ++v) {
      oWorkingNotebook working(nb, nb->views[v]);
      DeSizeNotebook(nb);
      if (nb->views[v]) nb->views[v]->invalidate(nullptr);
    }
  }
}

// Test -5: a file whose name is longer than 32 characters, in the working folder. An existing
// file of that name keeps its contents.
void LongFileName() {
  const int fd = open("this file name is much longer than 32 chars", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) oError(static_cast<int16_t>(errno));
  close(fd);
}

void KeepABlock() {
  void* block = oAllocMem(100000);
  Session.testBlocks.push_back(block);
}

void RegressionTest() {
  Notebook* nb = ActiveNb();
  if (!nb) return;
  Session.manipname.clear();
  Session.gnname.clear();
  if (WorkingPrefs()) WorkingPrefs()->nextConstNumber = 100;
  TestTheory(nb->mainTheory);
  DePixNotebook(nb);
}

void FirstPaletteDesign() {
  Notebook* nb = ActiveNb();
  if (!nb || !WorkingPrefs()) return;
  WorkingPrefs()->palette = 1;
  ActualizePrefs();
  DeSizeNotebook(nb);
  ChangeNotebook();
}

}  // namespace

std::string TestAccessCode() {
  const char* set = std::getenv("QUANTORA_TEST_CODE");
  if (set && std::strlen(set) == kAccessCodeLength) {
    bool letters = true;
    for (const char* c = set; *c; ++c) letters = letters && *c >= 'a' && *c <= 'z';
    if (letters) return set;
  }
  return kDefaultAccessCode;
}

bool TestKeystrokeFilter(int32_t key) {
  if (Session.testmode && key >= 0x160 && key <= 0x19F) {
    // A test key is a command of its own: its error is shown as a command's, and the selection
    // is highlighted again afterwards.
    const int32_t n = key < 0x180 ? key - 0x170 : key - 0x180;
    HiliteSel(0);
    if (const int16_t err = oCatchError([n] { RunTest(n); }); err != 0) {
      oErrorDialog(err);
      oDropError();
    }
    HiliteSel(1);
    return true;
  }
  const std::string code = TestAccessCode();
  const size_t at = static_cast<size_t>(Session.passptr) < code.size() ? static_cast<size_t>(Session.passptr) : 0;
  // The code's characters are compared as signed bytes, as the keys of one-byte characters come.
  if (key == static_cast<signed char>(code[at])) {
    Session.passptr = static_cast<int32_t>(at + 1);
    if (at + 1 == code.size()) {
      oBeep(1);
      oBeep(1);
      Session.testmode = 1;
      Session.passptr = 0;
    }
  } else {
    Session.passptr = 0;
  }
  return false;
}

void RunTest(int32_t n) {
  switch (n) {
    case -5: LongFileName(); break;
    case -3: case 7: case 12: RegressionTest(); break;
    case -2: case 11: MemoryReport(); break;
    case -1: FirstPaletteDesign(); break;
    case 1: insertit(nuint); break;
    case 2: insertit(nureal); break;
    case 3: insertit(nurat); break;
    case 4: insertit(nupoly); break;
    case 5: KeepABlock(); break;
    case 6: Session.sCanTake = 1; break;
    case 8: CycleResolution(); break;
    default: break;
  }
}

void TestTheory(Obj** theory) {
  oCheckStack();
  int32_t i = FirstProp(theory);
  while (i < (*theory)->count) {
    oTakeABreath();
    Obj** s = SubObj(theory, i);
    if (!s) {
      ++i;
      continue;
    }
    const uint8_t kind = (*s)->type;
    if (kind == oKind::Assumption) {
      i = TestGroup(theory, i);
      continue;
    }
    if (kind == oKind::Comment) ApplyDirective(ReadDirective(s));
    if (kind == oKind::CaseTheory) TestTheory(s);
    i = ((*s)->flags & kFlagCollapsed) ? PropAndKids(theory, i) : PropAndInlaws(theory, i);
  }
}

void insertit(Obj** (*gen)()) {
  Notebook* nb = ActiveNb();
  if (!nb || !WorkingSel()) return;
  Obj** const theory = TheTheory;
  SetTheory(nb->mainTheory);
  struct Restore {
    Obj** theory;
    ~Restore() { SetTheory(theory); }
  } restore{theory};
  HiliteSel(0);
  Sel saved[kSelPairs];
  SaveSel(saved);
  ZeroTheSel();
  for (int32_t i = 0; saved[i].obj; ++i) {
    // A selected statement keeps its place in the theory: an equation's expression is replaced,
    // and any other statement is left as it is.
    Obj** target = saved[i].obj;
    if (IsProp(target)) {
      if (!IsEquation(target)) continue;
      target = SubObj(target, 0);
    }
    Obj** node = gen();
    SetMe(target, node);
    DeSizeObj(node);
    Select(node, kWhole);
  }
  HiliteSel(1);
}

double TestRandomStep() {
  const double s = Session.testSeed;
  const double v = (s * 987.6541 + 76.59876) * s + 3456.782145;
  Session.testSeed = v - std::floor(v);
  return Session.testSeed;
}

int32_t TestRandom() { return static_cast<int32_t>(TestRandomStep() * 65535 - 32768); }

Obj** nuint() {
  // Bits are appended while the magnitude stays below 2^30, so it always fits an integer node.
  int32_t magnitude = static_cast<int32_t>(LowBits(TestRandom(), 1));
  while (LowBits(TestRandom(), 3) != 0) {
    const int32_t bit = static_cast<int32_t>(LowBits(TestRandom(), 1));
    if (magnitude < (1 << 29)) magnitude = magnitude * 2 + bit;
  }
  const bool negative = LowBits(TestRandom(), 1) != 0;
  return NewInt(negative ? -magnitude : magnitude);
}

Obj** nureal() {
  const double a = TestRandom();
  double r = a / std::sqrt(std::abs(static_cast<double>(NonZeroRandom())));
  while (LowBits(TestRandom(), 7) != 0) {
    const double c = TestRandom();
    r *= c / NonZeroRandom();
  }
  return NewReal(r);
}

Obj** nurat() {
  Obj** top = nuint();
  if (LowBits(TestRandom(), 1) == 0) return Simplify(top);
  Obj** bottom = nuint();
  // A zero divisor is drawn again until it is not zero.
  while ((*bottom)->type == oKind::Integer && GetInt(bottom) == 0) {
    DisposeObj(bottom);
    bottom = nuint();
  }
  return Simplify(NewBin('/', top, bottom));
}

Obj** nupoly() {
  Obj** sum = nurat();
  for (int32_t k = 1; LowBits(TestRandom(), 3) != 0; ++k) {
    Obj** power = k == 1 ? NewSym("x") : NewBin('^', NewSym("x"), NewInt(k));
    sum = NewBin('+', sum, NewBin('*', nurat(), power));
  }
  return Simplify(sum);
}

void TopNBCount(Obj** node, int32_t* count, int64_t* bytes) {
  oCheckStack();
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    Obj** child = SubObj(node, i);
    if (!child) continue;
    *count += 1;
    *bytes += _GetObjHandleSize(child) + 8;
    TopNBCount(child, count, bytes);
  }
}

bool SelectMe(Obj** node, Obj** pattern) {
  oCheckStack();
  if (!node) return false;
  if (!SelectedWhole(node) && IsSameThing(node, pattern)) {
    Select(node, kWhole);
    return true;
  }
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i)
    if (SelectMe(SubObj(node, i), pattern)) return true;
  return false;
}

void fixres(const DisplayStyle& style, oPane* first) {
  oCheckStack();
  for (oPane* p = first; p; p = p->next) {
    p->sixteenPoints = style.oScreenSixteenPoints;
    p->onePoint = style.oScreenOnePoint;
    p->invalidate(nullptr);
    fixres(style, p->firstChild);
  }
}

void InstallTestMode() {
  RegisterCommand("TestKeystrokeFilter", [](CommandContext& ctx) {
    const int32_t key = ctx.code(); return TestKeystrokeFilter(key) ? 1 : 0; });
}

void FreeTestBlocks() {
  for (void* block : Session.testBlocks) _oDisposeMem(block);
  Session.testBlocks.clear();
}

uint8_t& CanTake() { return Session.sCanTake; }
