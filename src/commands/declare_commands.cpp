// The commands that declare and name variables on the active notebook's selection.
#include "commands/declare_commands.h"

#include <algorithm>
#include <utility>

#include "commands/name_dialogs.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "typeset/invalidate.h"

namespace {

// Puts a new statement (consumed) where new statements go, journals it as the one undoable
// change and selects its first slot.
Obj** InsertNewStatement(Notebook& nb, oPane* view, Obj** made) {
  ObjHolder held(made);
  InsertProp(held.get(), nb.sel[0].obj);
  Obj** s = held.release();
  DeSizeObj(s);
  ResetUndo(nb);
  UndoSavePropIns(s);
  ZeroTheSel(nb, view);
  Select(nb, SubObj(s, 0), kWhole);
  return s;
}

}  // namespace

void ConverVarRefWithMark(CommandContext& ctx) {
  const int32_t mark = ctx.code();
  if (mark < 0 || mark > 11 || !ctx.notebook || !ctx.sel()[0].obj) return;
  if (MarkVarRef(ctx.sel()[0].obj, mark)) DeSizeNotebook(&ctx.nb());
}

void DoNewVarDef(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Obj** decl = InsertNewStatement(ctx.nb(), ctx.view, NewVarDef(NewUnk(), 2));
  ExposeInView(SubObj(decl, 0));
}

void DoNewIndepDecl(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  InsertNewStatement(ctx.nb(), ctx.view, NewIndep(NewUnk(), 1));
  ScrollToCurrentSel(ctx.nb(), ctx.view);
}

NameQuestionsFor::NameQuestionsFor(std::vector<Obj**> statements)
    : savedStatements_(std::move(Session.nameQuestionStatements)),
      savedLimited_(Session.nameQuestionsLimited),
      savedCancelled_(Session.nameQuestionCancelled) {
  Session.nameQuestionStatements = std::move(statements);
  Session.nameQuestionsLimited = 1;
  Session.nameQuestionCancelled = 0;
}

namespace {

std::vector<Obj**> SelectedStatements(const Notebook& nb) {
  std::vector<Obj**> statements;
  for (int32_t i = 0; i < kMaxSelEntries && nb.sel[i].obj; ++i) {
    Obj** s = GetObjProp(nb.sel[i].obj);
    if (s && std::find(statements.begin(), statements.end(), s) == statements.end()) statements.push_back(s);
  }
  return statements;
}

}  // namespace

NameQuestionsFor::NameQuestionsFor(const Notebook& nb) : NameQuestionsFor(SelectedStatements(nb)) {}

NameQuestionsFor::~NameQuestionsFor() {
  Session.nameQuestionStatements = std::move(savedStatements_);
  Session.nameQuestionsLimited = savedLimited_;
  Session.nameQuestionCancelled = savedCancelled_;
}

bool NameQuestionsFor::cancelled() const { return Session.nameQuestionCancelled != 0; }

namespace {

// Whether the command under way may ask about sym: every name may be asked about unless the
// command limits its questions to the statements it acts on.
bool MayAskAbout(Obj** sym) {
  if (!Session.nameQuestionsLimited || DeclareNamesUnasked) return true;
  if (Session.nameQuestionCancelled) return false;
  Obj** statement = GetObjProp(sym);
  if (statement == nullptr) return true;
  const std::vector<Obj**>& mine = Session.nameQuestionStatements;
  return std::find(mine.begin(), mine.end(), statement) != mine.end();
}

}  // namespace

uint8_t AskWhatNameIs(Obj** sym, bool resize) {
  // Left unbound: compiled again, and asked about, once a command acts on its statement.
  if (!MayAskAbout(sym)) return '\'';
  const oNameQuestion q = NameQuestion(sym);
  oDeclareAnswer answer{};
  if (DeclareNamesUnasked) {
    // A notebook just read is not a conversation: each name it does not declare gets what its
    // dialog would propose (the built-in meaning it has, else the proposed class), so the whole
    // notebook compiles and shows at once.
    answer = oDeclareAnswer{q.meanings > 0 ? 1 : 2, q.proposedClass};
  } else {
    // Meanings are listed in table order, so the found ones lead.
    const std::array<int32_t, 3> meanings{q.ids[0], q.ids[1], q.ids[2]};
    answer = NBHOOK(DoDeclareDialog, sym, q.meanings, meanings, q.proposedClass);
  }
  if (answer.item == 3) {
    QueryForNewNames = 0;
    if (Session.nameQuestionsLimited) Session.nameQuestionCancelled = 1;
    return '\'';
  }
  bool visible = false;
  Obj** decl = DeclareAsAnswered(sym, q, answer, &visible);
  UndoSaveDeclarationIns(decl);
  if (visible && resize) ResizeToBirddog(decl, kWhole, nullptr);
  // Declaring what a file left undeclared is part of reading it, not an edit to undo.
  if (!DeclareNamesUnasked) UndoSaveAnsweredDeclaration(decl);
  ReCompile = ReMiniCompile = 1;
  return EncodeVar(sym);
}
