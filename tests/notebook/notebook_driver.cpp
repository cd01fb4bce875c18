/*
 * Runs text scripts against a notebook without a screen and collects what they print. Each script
 * line is one event, such as a key, a click or an idle turn, or it queues a dialog answer or asks
 * for a dump. The constructor replaces the beep, alert and dialog hooks with ones that write to a
 * log and take answers from queues, so an answer must be queued before the line that opens its
 * dialog. Run tells two kinds of error apart: a fault in the script stops it, while an error
 * raised by a command is logged and the script goes on.
 */
#include "notebook_driver.h"

#include "algebra/conclusions.h"
#include "notebook/manip_steps.h"
#include "commands/taylor_commands.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <sstream>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/eselect.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/click.h"
#include "notebook/comments.h"
#include "notebook/context_menus.h"
#include "notebook/cursor.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "platform/graphics.h"
#include "platform/popup_menu.h"
#include "notebook_fixture.h"

namespace {

// Raised inside a command to stop the run (after failure_ was set); never shown.
constexpr int16_t kStopRun = kErrCancel;

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// Accepts the whole string or nothing: "12x" and an empty string fail and leave *out as it was.
// Base 0 lets scripts write 0x1B as well as 27, but also makes a leading 0 octal, so 010 is 8.
bool ParseInt(const std::string& s, int32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);  // NOLINT: strtol's own type, range-checked below
  if (*end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

std::string WhereText(uint32_t w) {
  switch (w) {
    case kWhole: return "whole";
    case kWholeParens: return "parens";
    case kCaretBefore: return "before";
    case kCaretAfter: return "after";
    // Whatever is not one of the four named codes is taken to be a run and shown by its two ends,
    // such as run:1-3.
    default: return "run:" + std::to_string(RunStart(w)) + "-" + std::to_string(RunEnd(w));
  }
}

// The path of a node: statement number from the main theory's first statement, then slots.
std::string PathOf(Obj** o) {
  std::vector<int32_t> slots;
  // Climbs to the node without a parent, which adds nothing itself, so a root or null gives an
  // empty path. Each slot is put in front, since the climb meets the deepest one first. Directly
  // under a theory the number is taken relative to FirstProp: slot 0 of the second statement is
  // "1.0".
  for (Obj** n = o; n && (*n)->parent; n = (*n)->parent) {
    Obj** parent = (*n)->parent;
    slots.insert(slots.begin(), (*n)->index - ((*parent)->type == 'M' ? FirstProp(parent) : 0));
  }
  std::string out;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i) out += '.';
    out += std::to_string(slots[i]);
  }
  return out;
}

// The edited comment's root (its header), or null when no comment is being edited.
eExpr* EditedRoot() {
  // A statement may be marked as edited while it has no comment record, so both are checked before
  // text is read.
  if (!EditedComment() || !CommentOf(EditedComment())) return nullptr;
  return CommentOf(EditedComment())->text;
}

// The first match wins, and dynamic_cast also accepts derived classes, so a class has to be tested
// before any of its bases. A new class placed below its base would be reported under the base's
// name.
const char* ClassOf(const eExpr* e) {
  if (dynamic_cast<const eHeader*>(e)) return "header";
  if (dynamic_cast<const eTemplate*>(e)) return "template";
  if (dynamic_cast<const eDxString*>(e)) return "paragraph";
  if (dynamic_cast<const eString*>(e)) return "string";
  if (dynamic_cast<const eWord*>(e)) return "word";
  if (dynamic_cast<const ePseudo*>(e)) return "pseudo";
  if (dynamic_cast<const eUFO*>(e)) return "picture";
  if (dynamic_cast<const eChar*>(e)) return "char";
  return e->isMatrix() ? "matrix" : "node";
}

// A node's code: a template's code (hex), a pseudo-character's letter, "-" for the others.
std::string CodeOf(eExpr* e) {
  if (auto* t = dynamic_cast<eTemplate*>(e)) {
    // Starts at 0 so that a defined value is printed even if getTCode does not write one.
    int32_t code = 0;
    t->getTCode(&code);
    return Hex(static_cast<uint32_t>(code));
  }
  if (auto* p = dynamic_cast<ePseudo*>(e)) return std::string(1, p->code);
  return "-";
}

// Writes a node and then its slots in order, each level indented two spaces further. An empty slot
// still gets a line, so the position of the remaining children can be read from the dump.
void TreeLines(eExpr* e, int32_t depth, std::string* out) {
  *out += std::string(static_cast<size_t>(2 * depth), ' ');
  if (!e) {
    *out += "(empty)\n";
    return;
  }
  *out += std::string(ClassOf(e)) + " " + CodeOf(e) + " \"" +
          (dynamic_cast<eWord*>(e) ? static_cast<eWord*>(e)->text() : "") + "\" color " + Hex(e->color) +
          " nudge " + std::to_string(e->nudgeX) + "," + std::to_string(e->nudgeY) + " zone " + ZoneText(e->zone) + "\n";
  // Characters are leaves for the dump: their slots are not walked.
  if (dynamic_cast<eChar*>(e)) return;
  for (int32_t i = 0; i < e->count; ++i) TreeLines(e->get(i), depth + 1, out);
}

// The slots from the root down to e, dot-separated ("root" for the root itself).
std::string EditPath(const eExpr* e, const eExpr* root) {
  std::string out;
  // Builds the path from the far end, putting each parent's index in front: slot 3 of the root's
  // slot 0 gives "0.3". The climb also stops at a node without a parent, so an e outside root
  // cannot make it run on.
  for (; e && e != root && e->parent; e = e->parent) out = std::to_string(e->index) + (out.empty() ? "" : "." + out);
  return out.empty() ? "root" : out;
}

}  // namespace

std::string NotebookDriver::EditedTree() {
  std::string out;
  if (eExpr* root = EditedRoot()) TreeLines(root, 0, &out);
  return out;
}

std::string NotebookDriver::EditorSelection() {
  std::string out;
  eExpr* root = EditedRoot();
  // The list ends at an entry without a node. When no comment is being edited, root is null and
  // the result is empty.
  for (esel* e = eTheSelection; root && e && e->node; ++e) {
    out += EditPath(e->node, root) + " " + ClassOf(e->node) + " " + std::to_string(e->from) + "-" + std::to_string(e->to);
    // The second range is printed only when one of its ends is not zero.
    if (e->from2 || e->to2) out += " " + std::to_string(e->from2) + "-" + std::to_string(e->to2);
    out += "\n";
  }
  return out;
}

// What the hooks and Run share: the queued answers, the log and the marks up to which earlier
// dumps have read. The hooks hold a plain pointer to it, so they may be called only while the
// driver exists.
struct NotebookDriver::State {
  NotebookRecord record;
  std::vector<TestView*> views;
  std::deque<int16_t> alertAnswers;
  std::deque<oDeclareAnswer> declareAnswers;
  std::deque<std::pair<int32_t, bool>> expandAnswers;  // item hit, check box ticked
  std::deque<TaylorChoice> taylorAnswers;
  std::string log;
  // A length within the text of loggedInfo, not a number of messages; the log dump starts reading
  // there.
  size_t assertionsSeen = 0;
  // An index into record.calls, moved on by each hilite dump.
  size_t hiliteSeen = 0;
  std::string* failure = nullptr;
  int32_t line = 0;

  // Keeps the first reason only, since later ones may just follow from it, and then leaves through
  // oError. Callers count on not coming back: the hooks read the front of a queue right after this
  // check.
  void Fail(const std::string& why) {
    if (failure->empty()) *failure = "line " + std::to_string(line) + ": " + why;
    oError(kStopRun);
  }
};

// One table for the whole process, created on first use, so a verb added once is known to every
// driver.
std::map<std::string, NotebookDriver::Verb>& NotebookDriver::Verbs() {
  static std::map<std::string, Verb> verbs;
  return verbs;
}

// Empty until a test assigns it; Run checks this before each key.
std::function<void(int32_t)>& NotebookDriver::KeyDispatcher() {
  static std::function<void(int32_t)> dispatch;
  return dispatch;
}
std::function<void(int32_t)>& NotebookDriver::CommandDispatcher() {
  static std::function<void(int32_t)> dispatch;
  return dispatch;
}

NotebookDriver::NotebookDriver() : state_(new State) {
  SetUpNotebookTest(&state_->record);
  state_->failure = &failure_;
  State* s = state_;
  oEffects().beep = [s](int16_t) { s->log += "beep\n"; };
  oEffects().alert = [s](int16_t id, int16_t code, const char*) -> int16_t {
    // An alert without a queued answer ends the run instead of getting a default, so an unexpected
    // dialog cannot pass unnoticed.
    if (s->alertAnswers.empty()) s->Fail("unanswered dialog " + std::to_string(id) + " (code " + std::to_string(code) + ")");
    s->log += "alert " + std::to_string(id) + " " + std::to_string(code) + "\n";
    int16_t item = s->alertAnswers.front();
    s->alertAnswers.pop_front();
    return item;
  };
  NotebookHooks().DoDeclareDialog = [s](Obj**, int32_t, const std::array<int32_t, 3>&, int32_t) {
    if (s->declareAnswers.empty()) s->Fail("unanswered dialog: declare");
    oDeclareAnswer a = s->declareAnswers.front();
    s->declareAnswers.pop_front();
    return a;
  };
  // The large-expansion dialog: item 1 expands (1), item 2 cancels (0), item 3 is the
  // numeric choice (2) and is active only when the question offers it.
  NotebookHooks().BigExpandDialog = [s](Obj**, uint8_t numeric, uint8_t* remember) -> int32_t {
    if (s->expandAnswers.empty()) s->Fail("unanswered dialog 819");
    s->log += "dialog 819 numeric " + std::to_string(numeric) + "\n";
    auto [item, ticked] = s->expandAnswers.front();
    s->expandAnswers.pop_front();
    // Checked after the answer is taken: choosing the numeric item when it was not offered is a
    // mistake in the script.
    if (item == 3 && !numeric) s->Fail("dialog 819: item 3 is not active");
    *remember = ticked ? 1 : 0;
    return item == 1 ? 1 : item == 3 ? 2 : 0;
  };
  // The Taylor dialog (822): OK with the rows and order given, or Cancel.
  TaylorDialogHook() = [s](Obj**, Obj**, int32_t order) {
    if (s->taylorAnswers.empty()) s->Fail("unanswered dialog 822");
    // The offered order is logged as the dialog opens, before the script's choice is applied.
    s->log += "dialog 822 order " + std::to_string(order) + "\n";
    TaylorChoice c = s->taylorAnswers.front();
    s->taylorAnswers.pop_front();
    return c;
  };
  ResetUndo();
  // Messages logged during the setup are counted as seen and stay out of the first log dump.
  state_->assertionsSeen = loggedInfo().size();
}

NotebookDriver::~NotebookDriver() {
  NotebookHooks().BigExpandDialog = nullptr;
  TaylorDialogHook() = nullptr;
  TearDownNotebookTest();
  // The list of views lives in the State, so the State can be deleted only after this loop.
  for (TestView* v : state_->views) delete v;
  oResetEffects();
  delete state_;
}

// Works through the script line by line, appending dumps to output_. Returns false as soon as
// failure_ holds a reason and true at the end of the script, even if commands raised errors on the
// way.
bool NotebookDriver::Run(const std::string& script) {
  State& s = *state_;
  std::istringstream in(script);
  std::string text;
  s.line = 0;
  auto dump = [&](const std::string& name) {
    output_ += "== " + name + "\n";
    if (name == "sel") {
      for (int32_t i = 0; WorkingSel() && WorkingSel()[i].obj; ++i)
        output_ += PathOf(WorkingSel()[i].obj) + " " + WhereText(WorkingSel()[i].where) + "\n";
    } else if (name == "tree" || name == "zones") {
      Obj** m = MainTheory;
      // Without a main theory the start is 0 and the test on m ends the loop at once, so the dump
      // is just its heading.
      for (int32_t i = m ? FirstProp(m) : 0; m && i < (*m)->count; ++i) {
        Obj** p = SubObj(m, i);
        if (name == "zones") {
          output_ += std::to_string(i - FirstProp(m)) + " " + ZoneText(ObjZone(p)) + "\n";
          continue;
        }
        output_ += std::string(1, static_cast<char>((*p)->type)) + " L" + std::to_string((*p)->level) +
                   " F" + Hex((*p)->flags);
        // A statement may have no first sub-object or an empty one; its line then ends after the
        // flags.
        if ((*p)->count > FirstSubObj(p) && SubObj(p, FirstSubObj(p))) {
          output_ += ' ';
          output_ += ShowExpr(SubObj(p, FirstSubObj(p)));
        }
        output_ += "\n";
      }
    } else if (name == "steps") {
      // Each conclusion: its number, error word, flags, then one line of numbers per step.
      auto num = [&](int32_t v) {
        output_ += ' ';
        output_ += std::to_string(v);
      };
      Obj** m = MainTheory;
      for (int32_t i = m ? FirstProp(m) : 0; m && i < (*m)->count; ++i) {
        Obj** p = SubObj(m, i);
        if ((*p)->type != 'C') continue;
        output_ += std::to_string(i - FirstProp(m));
        output_ += " error";
        num(EqData(p)->error);
        output_ += " F";
        output_ += Hex(EqFlags(p));
        output_ += '\n';
        for (ManipStep* st = EqData(p)->steps; st; st = st->next) {
          StepRecord* r = StepOf(st);
          // Five numbers come before the colon and the step's data after it: code 39, settings 1
          // and 0, answers 0, kind 1 and data 2 7 print as " 39 1 0 0 1 : 2 7".
          for (int32_t v : {st->code, int32_t{r->autoSimplify}, int32_t{r->autoCasing}, r->answers, r->kind}) num(v);
          output_ += " :";
          for (int32_t k = 0; k < r->count; ++k) num(r->data[k]);
          output_ += '\n';
        }
      }
    } else if (name == "hilite") {
      const auto& calls = s.record.calls;
      // Calls of other kinds are passed over but still count as seen, because the mark moves to
      // the end of the list.
      for (size_t i = s.hiliteSeen; i < calls.size(); ++i)
        if (calls[i].rfind("hilite", 0) == 0 || calls[i].rfind("invert", 0) == 0) output_ += calls[i] + "\n";
      s.hiliteSeen = calls.size();
    } else if (name == "prefs") {
      if (WorkingPrefs()) {
        const Prefs& p = *WorkingPrefs();
        output_ += std::string("font ") + p.fontFamily + " " + std::to_string(p.fontSizes[0]) + " " +
                   std::to_string(p.fontSizes[1]) + " " + std::to_string(p.fontSizes[2]) + "\n";
        output_ += "iconMode " + std::to_string(p.iconMode) + " palette " + std::to_string(p.palette) +
                   " digits " + std::to_string(p.displayedDigits) + " autoSave " + std::to_string(p.autoSave) +
                   " liveUpdate " + std::to_string(p.liveUpdate) + "\n";
      }
    } else if (name == "undo") {
      // The journal is the working notebook's own: "active" when it holds this notebook's last command.
      static UndoJournal none;
      // The empty static journal stands in when there is no working one, giving "entries 0"
      // without a null check on each use.
      const UndoJournal& j = WorkingJournal() ? *WorkingJournal() : none;
      output_ += "entries " + std::to_string(j.nmods) + " redo " + std::to_string(j.undoundo) +
                 (j.nmods > 0 ? " active" : " other") + "\n";
      for (int32_t i = 0; i < j.nmods; ++i)
        output_ += std::to_string(j.mode[i]) + " " + std::to_string(j.index[i]) +
                   (j.saved[i] ? " " + ShowExpr(j.saved[i]) : "") + "\n";
    } else if (name == "etree") {
      output_ += EditedTree();
    } else if (name == "esel") {
      output_ += EditorSelection();
    } else if (name == "log") {
      // loggedInfo returns the text gathered so far, so only the part past the mark is read. The
      // min keeps substr within range if the text has become shorter than the mark.
      std::string all = loggedInfo();
      // Assertion lines without their file and line, so that dumps match on every machine.
      std::istringstream lines(all.substr(std::min(s.assertionsSeen, all.size())));
      std::string l;
      while (std::getline(lines, l)) {
        // Keeps what stands between the first "(" and ") on (": a line "failed (n > 0) on (a.cpp
        // 5)" becomes "assert n > 0". Lines without both marks are dropped. The result joins the
        // log only now, so it follows beeps and alerts that may have happened later.
        size_t a = l.find('('), b = l.find(") on (");
        if (a != std::string::npos && b != std::string::npos && b > a) s.log += "assert " + l.substr(a + 1, b - a - 1) + "\n";
      }
      s.assertionsSeen = all.size();
      output_ += s.log;
      // Each log dump therefore shows what happened since the one before it.
      s.log.clear();
    } else {
      s.Fail("unknown dump " + name);
    }
  };
  while (std::getline(in, text)) {
    // Counted before blank and comment lines are skipped, so the number in a failure message
    // matches the script text.
    ++s.line;
    // Cuts at the first # wherever it stands, so an argument cannot contain that character.
    if (size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    std::string verb;
    if (!(words >> verb)) continue;
    std::string rest;
    std::getline(words, rest);
    // Only the one separating space goes; further spaces belong to the argument.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    // Each line has its own catch, so an error ends that line and not the script.
    int16_t err = oCatchError([&] {
      // Each line is an event of the front window: it works on that window's notebook.
      std::optional<oWorkingNotebook> event;
      // "new" is left out because there may be no notebook yet. The optional is declared outside
      // the if so that the notebook stays the working one until the line is done.
      if (verb != "new" && Session.ActiveNotebook) event.emplace(Session.ActiveNotebook, Session.ActiveView);
      if (verb == "new") {
        if (Session.ActiveNotebook) Session.ActiveNotebook->deactivate(Session.ActiveView);
        auto* nb = new Notebook;
        auto* v = new TestView;
        // Recorded at once, since the destructor deletes the views through this list.
        s.views.push_back(v);
        nb->marry(v);
        nb->activate(v);
        Session.ActiveNBView = v;
      } else if (verb == "assume") {
        if (!WorkingNotebook()) s.Fail("no notebook");
        Obj** e = ReadExpr(rest, ExprReadOptions{true, MainTheory});
        Obj** a = NewAssum(e);
        AppendProp(a, MainTheory);
        // The theory is compiled after the statement has joined it, so that the new assumption is
        // included.
        Compile(MainTheory);
        HiliteSel(0);
        ScrollToCurrentSel();  // sized and laid out, as after every command
        HiliteSel(1);
      } else if (verb == "select") {
        std::istringstream args(rest);
        std::string path, where;
        args >> path >> where;
        if (!WorkingNotebook()) s.Fail("no notebook");
        Obj** o = MainTheory;
        std::istringstream parts(path);
        std::string part;
        bool first = true;
        while (std::getline(parts, part, '.')) {
          int32_t k = 0;
          if (!ParseInt(part, &k)) s.Fail("bad path " + path);
          // The first number counts statements from FirstProp and later ones count from
          // FirstSubObj. So "1.0.1" is the second statement, its first sub-object and that node's
          // second one.
          int32_t slot = first ? FirstProp(o) + k : FirstSubObj(o) + k;
          // Range and null are checked before stepping down, since the next round reads the new
          // node.
          if (slot < 0 || slot >= (*o)->count || !SubObj(o, slot)) s.Fail("no node at " + path);
          o = SubObj(o, slot);
          first = false;
        }
        uint32_t w = kWhole;
        int32_t a = 0, b = 0, n = 0;
        // The named forms are tried first, then run:a-b, which needs both numbers, and last a
        // plain number, which is used as the code itself. Leaving the word out means whole.
        if (where == "whole" || where.empty()) w = kWhole;
        else if (where == "parens") w = kWholeParens;
        else if (where == "before") w = kCaretBefore;
        else if (where == "after") w = kCaretAfter;
        else if (std::sscanf(where.c_str(), "run:%d-%d", &a, &b) == 2) w = RunCode(a, b);
        else if (ParseInt(where, &n)) w = static_cast<uint32_t>(n);
        else s.Fail("bad where " + where);
        // Select stands between the two HiliteSel calls so that the first still works on the old
        // selection and the second on the new one.
        HiliteSel(0);
        Select(o, w);
        ScrollToCurrentSel();
        HiliteSel(1);
      } else if (verb == "key" || verb == "cmd") {
        int32_t code = 0;
        if (!ParseInt(rest, &code)) s.Fail("bad code " + rest);
        auto& dispatch = verb == "key" ? KeyDispatcher() : CommandDispatcher();
        // Calling an empty std::function would throw, so a dispatcher nobody registered is
        // reported as a script failure.
        if (!dispatch) s.Fail("no " + verb + " dispatcher registered");
        dispatch(code);
      } else if (verb == "idle") {
        int32_t n = 0;
        if (!ParseInt(rest, &n) || n < 0) s.Fail("bad count " + rest);
        // The working notebook is looked up again each turn, so the loop ends if background work
        // leaves none.
        for (int32_t i = 0; i < n && WorkingNotebook(); ++i) {
          ++WorkingNotebook()->idleRounds;
          // The blink gets its turn only when background reports nothing done.
          if (!WorkingNotebook()->background()) WorkingNotebook()->blink();
        }
      } else if (verb == "answer") {
        std::istringstream args(rest);
        std::string what;
        int32_t item = 0, cls = 0;
        args >> what >> item >> cls;
        if (what == "alert") s.alertAnswers.push_back(static_cast<int16_t>(item));
        else if (what == "declare") s.declareAnswers.push_back(oDeclareAnswer{item, cls});
        else if (what == "taylor") {
          // answer taylor <variable row> <point row, -1 for zero> <order text> | cancel
          TaylorChoice c;
          // The general reading above expects two numbers, so this form is read again from behind
          // the word "taylor" (6 letters).
          std::istringstream t(rest.substr(rest.find("taylor") + 6));
          std::string first;
          t >> first;
          // "cancel" leaves the choice as constructed. Otherwise "0 -1 3" means variable row 0,
          // point row -1 and order 3, and the negative point row sets radio to 0.
          if (first != "cancel") {
            c.status = 1;
            c.varRow = std::atoi(first.c_str());
            t >> c.pointRow >> c.order;
            c.radio = c.pointRow >= 0 ? 1 : 0;
          }
          s.taylorAnswers.push_back(c);
        } else if (what == "popup") {
          // answer popup <menu> <item>: the next pop-up menu chooses that item (0: nothing).
          oQueuedPopupAnswers().push_back(cls ? item << 8 | cls : 0);
        } else if (what == "expand") s.expandAnswers.emplace_back(item, rest.find(" remember") != std::string::npos);
        else s.Fail("bad answer " + what);
      } else if (verb == "click" || verb == "drag" || verb == "rclick" || verb == "cursor") {
        // The mouse at points of the view's coordinates (the zones dump gives them).
        Notebook* nb = WorkingNotebook();
        // The cast gives null for a missing view as well as for one that is not a TestView, and
        // the next line catches both.
        auto* view = dynamic_cast<TestView*>(Session.ActiveView);
        if (!nb || !view) s.Fail("no notebook");
        std::istringstream args(rest);
        std::vector<int32_t> numbers;
        std::string word;
        uint8_t shift = 0, alt = 0, ctrl = 0, dbl = 0;
        // Modifier words and numbers may be mixed in any order; only the order of the numbers
        // matters.
        while (args >> word) {
          int32_t n = 0;
          if (word == "shift") shift = 1;
          else if (word == "alt") alt = 1;
          else if (word == "ctrl") ctrl = 1;
          else if (word == "double") dbl = 1;
          else if (ParseInt(word, &n)) numbers.push_back(n);
          else s.Fail("bad mouse word " + word);
        }
        // A drag needs a start and an end point, the other verbs one point. The check also
        // protects the indexing below.
        if (numbers.size() != (verb == "drag" ? 4u : 2u)) s.Fail("bad points " + rest);
        const oPoint at{numbers[0], numbers[1]};
        mShiftModifier = shift;
        mOptionModifier = alt;
        mCommandModifier = ctrl;
        oDoubleClick = dbl;
        // The modifiers and the double-click mark are globals. The destructor clears them when the
        // block is left, so a later line does not inherit a held key.
        struct Release {
          ~Release() { mShiftModifier = mOptionModifier = mCommandModifier = oDoubleClick = 0; }
        } release;
        view->pressed = at;
        view->path.clear();
        // A click and a drag make the same call further down and differ only in this path.
        if (verb == "drag") view->path.push_back(oPoint{numbers[2], numbers[3]});
        if (verb == "cursor") {
          int32_t shape = -1, help = 0;
          oZone zone{};
          NotebookCursor(ViewContext(*nb, view), nb, at, &shape, &help, &zone, view->visible.right, view->visible.bottom);
          s.log += "cursor " + std::to_string(shape) + " " + ZoneText(zone) + "\n";
        } else if (verb == "rclick") {
          // The list of popped menus keeps growing, so the count taken here separates this click's
          // menus from earlier ones.
          const size_t before = oPoppedMenus().size();
          NotebookRClick(ViewContext(*nb, view), nb, at);
          if (oPoppedMenus().size() == before) s.log += "no popup\n";
          for (size_t i = before; i < oPoppedMenus().size(); ++i) s.log += "popup " + std::to_string(oPoppedMenus()[i]) + "\n";
        } else {
          NotebookClick(ViewContext(*nb, view), nb, at);
        }
      } else if (verb == "sel" || verb == "tree" || verb == "zones" || verb == "hilite" ||
                 verb == "prefs" || verb == "undo" || verb == "log" || verb == "steps" ||
                 verb == "etree" || verb == "esel") {
        // Built-in verbs are compared before the added ones, so an added verb with one of these
        // names would not be reached.
        dump(verb);
      } else if (auto added = Verbs().find(verb); added != Verbs().end()) {
        const std::string text = added->second(rest);
        output_ += "== " + verb + "\n" + text;
      } else {
        s.Fail("unknown command " + verb);
      }
    });
    if (err == 0) continue;
    // The caught error is dropped before the next line runs, in both cases below.
    oDropError();
    // A filled failure_ marks a fault of the script or an unanswered dialog. Any other error came
    // from the command under test and becomes a log entry, so a script can show an expected error
    // with a log dump.
    if (!failure_.empty()) return false;
    s.log += "error " + std::to_string(err) + "\n";
  }
  return true;
}
