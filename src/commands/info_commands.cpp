// The Get Info command and the state of its dialogs.
#include "commands/info_commands.h"

#include <algorithm>
#include <array>
#include <vector>

#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/menu_primitives.h"
#include "typeset/invalidate.h"

namespace {

// The dialogs' state, valid while one Get Info runs. A More row holds a statement or nothing;
// a row whose knowledge was never looked up is nothing as well, so no row is a marker value.
struct InfoState {
  GetInfoFacts facts;
  Obj** bigObj = nullptr;  // the part asked about
  Obj** base = nullptr;    // its innermost base name (a subscripted element's)
  std::array<Obj**, kMoreVarRows> moreInfo{};
  Obj** holder = nullptr;  // the contingency holder
  std::array<Obj**, kMoreContigRows> conts{};
  // The full number of contingencies, which may exceed the rows in conts.
  int32_t nconts = 0;
};
// Shared by DoGetInfo, which fills it before each dialog, and the initialisers and row functions
// that the dialogs call while they run.
InfoState gInfo;

// A predefined name counts as knowable here: More shows its declaration.
bool KnowableForInfo(Obj** e) {
  return IsKnowable(e) || ((*e)->type == oKind::VarRef && PredefID(e) != 0);
}

// The contingency list of a holder: a conclusion's; graphs keep none in this build.
Obj** ContingencyList(Obj** holder) {
  if ((*holder)->type == oKind::Conclusion) return KindRecord<EquationData>(holder)->contingencies;
  return nullptr;
}

// A null statement, as a blank row gives, leaves the selection alone.
void Reveal(Notebook& nb, oPane* view, Obj** statement) {
  if (statement == nullptr) return;
  ZeroTheSel(nb, view);
  ExposeAndSelect(statement);
  DeSizeObj(statement);
  ScrollToSel(nb, view, statement, kWhole);
}

int32_t RunInfoDialog(int16_t id) {
  auto& hook = GetInfoDialogHook();
  if (!hook) oMissingHook("GetInfoDialogHook");
  return hook(id);
}

}  // namespace

std::function<int32_t(int16_t)>& GetInfoDialogHook() {
  static std::function<int32_t(int16_t)> hook;
  return hook;
}

GetInfoFacts DescribeForInfo(Obj** part) {
  // Takes off one level of parentheses only, and leaves a node with nothing inside as it is.
  if ((*part)->type == oKind::Parens && (*part)->count > FirstSubObj(part)) part = SubObj(part, FirstSubObj(part));
  GetInfoFacts f;
  f.shown = part;
  const uint8_t kind = (*part)->type;
  f.disableMore = !(KnowableForInfo(part) || HasContings(part));
  // The table starts at kind 32, so kind 40 reads entry 8. Kinds outside 32 to 127 and zero
  // entries leave the description empty.
  const int32_t desc = kind >= 32 && kind < 128 ? desctab[kind - 32] : 0;
  if (desc != 0) f.kindText = oGetString(static_cast<int16_t>(desc));
  const int32_t first = FirstSubObj(part);
  // Ordinary children come before the statements: with first 0, firstProp 2 and count 5 there are
  // 2 subexpressions and 3 statements.
  if (IsTheory(part)) {
    const int32_t firstProp = FirstProp(part);
    f.subExpressions = firstProp - first;
    f.statements = (*part)->count - firstProp;
  } else {
    f.subExpressions = (*part)->count - first;
  }
  if (kind == oKind::Matrix) GetDimensions(part, &f.rows, &f.cols);
  if (!IsProp(part) && kind != oKind::Symbol) {
    const uint8_t cls = GetClass(part);
    // Classes 1 to 5 map to entries 0 to 4 of classtab; another class leaves the title empty.
    if (cls >= 1 && cls <= 5) {
      char title[256];
      oGetMenuTitle(classtab[cls - 1], title);
      f.classTitle = title;
    }
  }
  return f;
}

const GetInfoFacts& CurrentInfoFacts() { return gInfo.facts; }

// Row 1 is the declaration of the base name, while rows 2 to 6 are looked up for the whole part,
// so a subscripted element shows its own knowledge under its base's declaration. The part's theory
// is set before that lookup, and the guard resets it even when the lookup raises.
void InitMoreVarInfo() {
  gInfo.moreInfo.fill(nullptr);
  gInfo.moreInfo[0] = VarRefDecl(gInfo.base);
  SetTheory(GetObjTheory(gInfo.bigObj));
  struct Forget {
    ~Forget() { ResetTheory(); }
  } forget;
  const knowledge* k = GetVarKnowledge(gInfo.bigObj);
  gInfo.moreInfo[1] = k->value.statement();
  gInfo.moreInfo[2] = k->lower.statement();
  gInfo.moreInfo[3] = k->upper.statement();
  gInfo.moreInfo[4] = k->differential.statement();
  gInfo.moreInfo[5] = k->order.statement();
}

// Clearing all the rows first leaves only row 1 able to reveal anything.
void InitMorePdefInfo() {
  gInfo.moreInfo.fill(nullptr);
  gInfo.moreInfo[0] = VarRefDecl(gInfo.base);
}

void InitMoreContigDialog() {
  gInfo.conts.fill(nullptr);
  Obj** list = ContingencyList(gInfo.holder);
  gInfo.nconts = list ? ContingCount(list) : 0;
  // With nine contingencies seven rows are filled and nconts stays 9; with three, the last four
  // rows stay null.
  for (int32_t i = 0; i < std::min(gInfo.nconts, kMoreContigRows); ++i)
    gInfo.conts[static_cast<size_t>(i)] = ContingAt(list, i);
}

// Rows count from 1 and the array from 0; a row outside 1 to 6 gives null instead of reading past
// the array.
Obj** MoreInfoRow(int32_t row) {
  return row >= 1 && row <= kMoreVarRows ? gInfo.moreInfo[static_cast<size_t>(row - 1)] : nullptr;
}
Obj** MoreContigRow(int32_t row) {
  return row >= 1 && row <= kMoreContigRows && row - 1 < gInfo.nconts
             ? gInfo.conts[static_cast<size_t>(row - 1)]
             : nullptr;
}
bool MoreInfoClickable(int32_t row) { return MoreInfoRow(row) != nullptr; }
// Clickable whatever the row holds; a click on a blank one is harmless because Reveal ignores
// null.
bool MorePdefClickable(int32_t) { return true; }
bool MoreContigClickable(int32_t row) { return MoreContigRow(row) != nullptr; }

void DoGetInfo(CommandContext& ctx) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  // A comment being edited becomes the whole selection first, so it is the part described below.
  if (Obj** comment = nb.editedComment) {
    HiliteSel(nb, view, 0);
    ZeroTheSel(nb, view);
    Select(nb, comment, kWhole);
    HiliteSel(nb, view, 1);
  }
  if (!nb.sel[0].obj) oError(kErrGetInfoNothingSelected);
  // The entries taken now: a reveal changes the selection but not the dialogs still to come.
  std::vector<Obj**> parts;
  for (int32_t i = 0; nb.sel[i].obj; ++i) parts.push_back(nb.sel[i].obj);
  // Empties the shared state on every exit, errors included, so no pointer into the notebook
  // outlives the command.
  struct Clear {
    ~Clear() { gInfo = InfoState{}; }
  } clear;
  for (Obj** part : parts) {
    // Starting afresh for each part keeps the rows of the previous one out of its dialogs.
    gInfo = InfoState{};
    gInfo.facts = DescribeForInfo(part);
    Obj** obj = gInfo.facts.shown;
    // Status 2 asks for More; any other answer goes on to the next selected part.
    if (RunInfoDialog(830) != 2) continue;
    if (KnowableForInfo(obj)) {
      // Nested subscripts are followed through child 0 down to the innermost name, while bigObj
      // keeps the whole element.
      gInfo.bigObj = gInfo.base = obj;
      while ((*gInfo.base)->type == oKind::Subscript) gInfo.base = SubObj(gInfo.base, 0);
      const int32_t answer = RunInfoDialog(PredefID(gInfo.base) != 0 ? 832 : 831);
      // Answers from 2 up name a clicked row: 2 reveals row 1 and 3 reveals row 2, while 1 reveals
      // nothing.
      if (answer >= 2) Reveal(nb, view, MoreInfoRow(answer - 1));
    } else if (HasContings(obj)) {
      gInfo.holder = obj;
      const int32_t answer = RunInfoDialog(833);
      if (answer >= 2) Reveal(nb, view, MoreContigRow(answer - 1));
    }
  }
}

void InstallInfoCommands() {
  RegisterCommand("DoGetInfo", DoGetInfo);
}
