/*
 * Runs notebook commands by name for property tests and gathers what they leave behind. RunOnPad
 * opens a notebook, swaps in its own alert and name-query hooks, empties the notebook of
 * statements and hands the body a Pad, then puts the hooks back. On the Pad, a statement is
 * assumed first and its parts passed to Run, which selects them, runs the command and collects the
 * statements that follow the source. The alert hook and Run share one pointer, which says where
 * alert codes go.
 */
#include "manip_pad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/command_registry.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace property {

namespace {

// Every statement of theory from index `from` on, case theories opened.
void Collect(Obj** theory, int32_t from, std::vector<Obj**>& made, std::string& outline) {
  for (int32_t i = from; i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s || (*s)->type == 'V') continue;
    // No separator goes right after an opening bracket, so a conclusion followed by a case theory
    // of two reads "C p; [C q; C r]".
    if (!outline.empty() && outline.back() != '[') outline += "; ";
    if ((*s)->type == 'T') {
      outline += "[";
      Collect(s, FirstProp(s), made, outline);
      outline += "]";
      continue;
    }
    made.push_back(s);
    outline += std::string(1, static_cast<char>((*s)->type)) + " " + ShowExpr(SubObj(s, 0));
  }
}

// Null except while Run executes a command, so alerts raised during Assume or Clear are answered
// but not recorded.
std::vector<int16_t>* recording = nullptr;

}  // namespace

Obj** PadRun::Conclusion() const {
  for (Obj** s : made)
    if ((*s)->type == 'C') return s;
  return nullptr;
}

Pad::Pad(Notebook* nb, oPane* view) : nb_(nb), view_(view) {}

Obj** Pad::Theory() const { return nb_->mainTheory; }

Obj** Pad::Read(const std::string& text) const {
  return ReadExpr(text, {.encodeNumbers = true, .theory = nb_->mainTheory});
}

Obj** Pad::Assume(const std::string& text) {
  oWorkingNotebook working(nb_, view_);
  Obj** s = NewAssum(Read(text));
  AppendProp(s, nb_->mainTheory);
  Compile(nb_->mainTheory);
  return s;
}

Obj** Pad::PartAt(Obj** statement, const std::vector<int32_t>& path) {
  Obj** n = SubObj(statement, 0);
  // Each step descends one level: {1, 0} takes slot 1 of the expression, then slot 0 of that node.
  // An empty path gives the whole expression.
  for (int32_t k : path) n = SubObj(n, k);
  return n;
}

PadRun Pad::Run(const char* name, const std::vector<Obj**>& parts) {
  PadRun run;
  Obj** source = parts.empty() ? nullptr : GetObjProp(parts[0]);
  Obj** theory = source ? (*source)->parent : nb_->mainTheory;
  // Fixed before the command runs, since its statements are recognised by position alone. A source
  // at index 4 makes collecting start at 5; without parts, only statements appended to the main
  // theory count.
  const int32_t after = source ? (*source)->index + 1 : (*theory)->count;
  recording = &run.alerts;
  {
    oWorkingNotebook working(nb_, view_);
    ZeroTheSel();
    for (Obj** p : parts) Select(p, kWhole);
    CommandContext ctx;
    ctx.notebook = nb_;
    ctx.view = view_;
    // Catching the error here lets the selection be cleared and the recording pointer reset before
    // run, which it points into, is returned.
    run.error = oCatchError([&] { RunCommand(name, ctx); });
    if (run.error) oDropError();
    ZeroTheSel();
  }
  recording = nullptr;
  Collect(theory, after, run.made, run.outline);
  return run;
}

PadRun Pad::RunOn(const char* name, const std::string& text) {
  Obj** s = Assume(text);
  return Run(name, {SubObj(s, 0)});
}

void Pad::Clear() {
  oWorkingNotebook working(nb_, view_);
  ZeroTheSel();
  ResetUndo(*nb_);
  // Declarations a command added (a name it needed) stay; every statement goes.
  Obj** theory = nb_->mainTheory;
  // Going from the end down keeps the indexes still to be visited valid after each deletion.
  for (int32_t i = (*theory)->count - 1; i >= FirstProp(theory); --i)
    if ((*SubObj(theory, i))->type != 'V') DeleteObj(theory, i, i + 1);
  Compile(theory);
}

int32_t RunOnPad(const std::function<void(Pad& pad)>& body) {
  return RunOnProgram([&](Obj**) {
    FileView* view = DoNewNotebook();
    ASSERT_NE(view, nullptr);
    Notebook* nb = view->notebook;
    auto savedAlert = oEffects().alert;
    // A name a case mistyped stays a plain symbol instead of waiting on the declare dialog.
    auto savedQuery = TheoryHooks().QueryForNewNames;
    TheoryHooks().QueryForNewNames = [] { return false; };
    oEffects().alert = [](int16_t, int16_t code, const char*) {
      if (recording) recording->push_back(code);
      return int16_t{1};
    };
    {
      oWorkingNotebook working(nb, view);
      Obj** main = nb->mainTheory;
      // The new notebook's own statement ("?") goes: every case appends its own.
      for (int32_t i = (*main)->count - 1; i >= FirstProp(main); --i)
        if ((*SubObj(main, i))->type != 'V') DeleteObj(main, i, i + 1);
      ZeroTheSel();
      if (!NameLookup(main, "b")) Declare("b", 2, main);
      for (const IntrinRow& row : IntrinTable)
        if (row.shortName && !NameLookup(main, row.shortName)) DeclarePredef(row.shortName, row.id, main);
      Compile(main);
    }
    {
      Pad pad(nb, view);
      body(pad);
      pad.Clear();
    }
    oEffects().alert = savedAlert;
    TheoryHooks().QueryForNewNames = savedQuery;
    nb->changed = 0;
  });
}

std::string Differ(const Value& a, const Value& b, long double tolerance) {
  if (!a.ok || !b.ok) return "no value";
  // Sizes below 1 count as 1, so the tolerance is absolute for small values and relative for large
  // ones: 1e-9 with a size of 1e6 allows 1e-3. A NaN difference fails the comparison and is
  // reported.
  const long double scale = std::max<long double>({1, a.size, b.size});
  if (std::abs(a.v - b.v) <= tolerance * scale) return "";
  auto show = [](const Cx& v) {
    std::string s = std::to_string(static_cast<double>(v.real()));
    if (v.imag() != 0) s += (v.imag() < 0 ? " - " : " + ") + std::to_string(static_cast<double>(std::fabs(v.imag()))) + "i";
    return s;
  };
  return show(a.v) + " vs " + show(b.v);
}

}  // namespace property
