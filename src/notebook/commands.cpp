// Command dispatch: tUserCommand, NotebookChar, the registry of other subsystems' commands
// and the per-kind key table.
#include "notebook/commands.h"

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/transform.h"
#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/variables.h"
#include "notebook/deferred_layout.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/handlers.h"
#include "notebook/file_read.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/manip_driver.h"
#include "notebook/keystrokes.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/owed_layout.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "platform/graphics.h"
#include "typeset/draw_context.h"
#include "typeset/invalidate.h"

namespace {

// Runs a command that may be missing: an engine or program without the commands library
// (the notebook layer's own tests) leaves it unregistered, and the code then does nothing.
void MaybeRun(const char* name, int32_t code) {
  if (CommandRegistered(name)) RunCommand(name, code);
}

// Runs the command a code names. True when the code named one; application: only the
// commands that need no notebook.
bool CodeCommand(int32_t code, bool application) {
  if (!application && (code & kCodesPrecisionMask) == kCodesPrecision) {
    RunCommand("DoSetPrecision", code & 15);
    return true;
  }
  if (!application && CodeFamily(code) == kCodesGraphPrimitive) {
    RunCommand("DoInsertGraphPrimitive", code);
    return true;
  }
  const CommandCodeRow* row = FindCommandCode(code);
  if (row == nullptr || row->needsNotebook == application) return false;
  RunCommand(row->command, row->passCode ? code : row->argument);
  return true;
}

void ToggleSetting(uint8_t Prefs::*field) {
  Prefs* prefs = WorkingPrefs();
  if (prefs == nullptr) return;
  prefs->*field = prefs->*field ? 0 : 1;
  PrefsChanged();
}

}  // namespace

// Template codes that stand for a typed character.
int32_t TemplateAsCharacter(int32_t code) {
  if (CodeFamily(code) == kCodesOperator) return CharCode(static_cast<uint8_t>(CodeMember(code)));
  switch (code) {
    case kCmdSubscript: case AlternateCode(kCmdSubscript): return CharCode('_');
    case kCmdPower: case AlternateCode(kCmdPower): return CharCode('^');
    case kCmdAbsoluteValue: return CharCode('|');
    case kCmdParentheses: return CharCode('(');
    case kCmdMinusSign: return CharCode('-');
    case kCmdExponentE: return CharCode('e');
    default: return code;
  }
}

// Codes that name a character become it.
int32_t CodeAsCharacter(int32_t code) {
  if (CodeFamily(code) == kCodesCharacter) return CodeMember(code);
  switch (code) {
    case kCmdSpecialCharacter1: return 0xEE;
    case kCmdSpecialCharacter2: return 0x80;
    case kCmdSpecialCharacter4: return 0x82;
    case kCmdSpecialCharacter5: return 0xDB;
    case kCmdSpecialCharacter3: return 0x85;
    case kCmdSpecialCharacter6: return 0xB4;
    case kCmdSpecialCharacter7: return 0x40;
    default: break;
  }
  if (CodeFamily(code) == kCodesSymbol) {
    uint8_t mapped = static_cast<uint8_t>(SymbolToVorn(static_cast<char>(code & 0xFF)));
    if (mapped != 0) return mapped;
  }
  return code;
}

namespace {

int32_t SelectionCount() {
  int32_t n = 0;
  while (WorkingSel()[n].obj) ++n;
  return n;
}

struct ManipulationCode {
  int32_t code;
  const char* name;
};
constexpr ManipulationCode kManipulations[] = {
    {kCmdSimplify, "DoSimplify"},          {kCmdExpandFully, "DoSuperExpand"},       {kCmdExpand, "DoExpand"},
    {kCmdCollect, "DoCollect"},           {kCmdFactor, "DoFactor"},            {kCmdIsolate, "DoIsolate"},
    {kCmdMoveOver, "DoMoveOver"},          {kCmdCommute, "DoCommute"},           {kCmdTaylor, "DoTaylor"},
    {kCmdIntegrateByParts, "DoIntegrateByParts"},  {kCmdIntegrateByPartsAgain, "DoIntegrateByParts"},  {kCmdIntegrateByUSub, "DoIntegrateByUSub"},
    {kCmdTransform, "DoTransform"},         {kCmdCalculate, "DoCalculate"},         {kCmdUnCalculate, "DoUnCalculate"},
    {kCmdApply, "DoApply"},             {kCmdSubstitute, "DoSubstitute"},
};

// Codes that NotebookChar hands to a command whole; changes: the notebook changes.
struct CharCommand {
  int32_t code;
  const char* command;
  bool changes;
};
constexpr CharCommand kCharCommands[] = {
    {kCmdNumSolve, "DoNumSolve", false},   {kCmdCopyAsPicture, "CopySelAsPict", false},
    {kCmdCopyAsExpression, "CopySelAsExpr", false}, {kCmdCopy, "CopySel", false},
    {kCmdCopyAsImage, "CopySelAsPict", false},     {kCmdCopyAsPlainText, "CopySelAsPlainText", false},
    {kCmdCopyAsTypedMath, "CopySelAsTypedMath", false}, {kCmdCopyAsWebPageText, "CopySelAsWebPageText", false},
    {kCmdPaste, "Paste", true},          {kCmdFlipRulerMode, "FlipRulerMode", true},
};

// The lowest code of the two tables above.
constexpr int32_t kFirstCommandCode = [] {
  int32_t low = INT32_MAX;
  for (const ManipulationCode& m : kManipulations) low = m.code < low ? m.code : low;
  for (const CharCommand& c : kCharCommands) low = c.code < low ? c.code : low;
  return low;
}();

// Codes of new statements that the control keys hand to a command.
constexpr CharCommand kNewStatementCommands[] = {
    {kCmdNewTextComment, "DoNewComment", true}, {kCmdNewIndependentVariable, "DoNewIndepDecl", true},
    {kCmdNewRule, "DoNewRule", true},    {kCmdNewVariable, "DoNewVarDef", true},
    {kCmdNewTable, "DoNewTable", true},
};

// Applies the code to each pair of a saved selection, breathing after each; a file's reading
// loop breathes after every character itself, so the last pair's breath is left to it.
void ApplyToEach(Sel* saved, int32_t code) {
  for (int32_t i = 0; saved[i].obj; ++i) {
    Sel pair = saved[i];
    KeyMsg[(*pair.obj)->type](&pair, code);
    if (!Session.FromFile || saved[i + 1].obj) oTakeABreath();
  }
}

}  // namespace

// A command may leave new or changed nodes unsized (a keystroke that wraps a sum in
// parentheses, a selection moved to a statement made just now); the highlight and the caret
// are placed from the sizes, so each selected node that has none is re-sized first, through
// the same call a change of that node makes.
void SizeSelection() {
  if (WorkingNotebook() == nullptr || WorkingSel() == nullptr) return;
  for (int32_t i = 0; WorkingSel()[i].obj; ++i) {
    Obj** o = WorkingSel()[i].obj;
    bool valid = true;
    for (Obj** n = o; n && valid; n = (*n)->parent) valid = ((*n)->flags & kFlagSizeValid) != 0;
    if (!valid) DeSizeObj(o);
  }
}

const std::vector<CommandCodeRow>& CommandCodeTable() {
  // clang-format off
  static const std::vector<CommandCodeRow> table = {
      // The application's commands.
      {kCmdNewNotebook, "DoNewNotebook",      0, true,  false},
      {kCmdOpen, "DoOpenNotebook",     0, true,  false},
      {kCmdQuit, "oDoQuit",            0, true,  false},
      {kCmdNewFromStarter, "DoStarterNotebook",  0, true,  false},
      // The active notebook's commands.
      {kCmdUndo, "DoUndo",             0, true,  true},
      {kCmdToggleAutoSimplify, "ToggleAutoSimplify", 0, true,  true},
      {kCmdToggleAutoCasing, "ToggleAutoCasing",   0, true,  true},
      {kCmdAnimate, "DoStartAnimation",   0, true,  true},
      {kCmdStopAnimation, "DoStopAnimation",    0, true,  true},
      {kCmdRedrawAllGraphs, "DoReDrawAll",        0, true,  true},
      {kCmdClarify, "DoClarify",          0, true,  true},
      {kCmdNewCase, "DoNewCase",          0, true,  true},
      {kCmdUnmakeDefinition, "DoMakeDefinition",   0, false, true},
      {kCmdMakeDefinition, "DoMakeDefinition",   1, false, true},
      {kCmdGetInfo, "DoGetInfo",          0, true,  true},
      {kCmdExpandSelection, "DoCollapse",         0, false, true},
      {kCmdCollapseSelection, "DoCollapse",         1, false, true},
      {kCmdReDeriveMarked, "DoReDeriveMarked",   0, true,  true},
      {kCmdClose, "DoCloseNotebook",    0, true,  true},
      {kCmdSave, "DoSaveNotebook",     0, true,  true},
      {kCmdPrint, "PrintNotebook",      0, true,  true},
      {kCmdSaveAs, "DoSaveAsNotebook",   0, true,  true},
      {kCmdRevertToSaved, "DoRevertNotebook",   0, true,  true},
  };
  // clang-format on
  return table;
}

const char* CommandOfCode(int32_t code) {
  if ((code & kCodesPrecisionMask) == kCodesPrecision) return "DoSetPrecision";
  if (CodeFamily(code) == kCodesGraphPrimitive) return "DoInsertGraphPrimitive";
  if ((code & 0xFF00) == kCmdNoMark) return "ConverVarRefWithMark";
  if (CodeFamily(code) == kCodesCommentStyle || CodeFamily(code) == kCodesCommentColour || code == kCmdFontSizeStyle)
    return "SetWholeCommentText";
  if (const CommandCodeRow* row = FindCommandCode(code)) return row->command;
  for (const ManipulationCode& m : kManipulations)
    if (m.code == code) return m.name;
  for (const CharCommand& c : kCharCommands)
    if (c.code == code) return c.command;
  for (const CharCommand& c : kNewStatementCommands)
    if (c.code == code) return c.command;
  if (code == kCmdCut) return "CopySel";
  if (code == kCmdInsertIndices) return "PrepInsertIJ";
  return nullptr;
}

const CommandCodeRow* FindCommandCode(int32_t code) {
  for (const CommandCodeRow& row : CommandCodeTable())
    if (row.code == code) return &row;
  return nullptr;
}

int32_t ApplyMode() { return CommandRegistered("ApplyMode") ? RunCommand("ApplyMode", 0) : 0; }

// Home and End act on a comment's text only: in a statement Home is Select First, as it always
// was, and Shift+Home and End do nothing.
static int32_t LineKeyOutsideComment(int32_t code) {
  if (NotebookHooks().theComment && NotebookHooks().theComment() != nullptr) return code;
  if (code == kCmdLineStart) return mShiftModifier ? 0 : kCmdSelectFirst;
  if (code == kCmdLineEnd) return 0;
  return code;
}

// A printable character typed into math: the keys whose layout may wait for the last of a run
// of queued keys (owed_layout.h). Every other key reads or moves the selection by the layout,
// so it finds the layout finished first.
static bool TypesMathCharacter(int32_t code) {
  if (NotebookHooks().theComment && NotebookHooks().theComment() != nullptr) return false;
  const int32_t c = TemplateAsCharacter(code);
  if (CodeFamily(c) != kCodesCharacter) return false;
  const int32_t member = CodeMember(c);
  return member >= 0x20 && member < 0x100 && member != 0x7F;
}

void tUserCommand(int32_t code, int32_t) {
  FinishDeferredLayouts();
  code = LineKeyOutsideComment(code);
  Notebook* const typedInto = WorkingNotebook();
  const bool mayWait = typedInto != nullptr && Session.KeysQueuedIn == typedInto && TypesMathCharacter(code);
  if (typedInto != nullptr && !mayWait) EnsureSized(*typedInto);
  HiliteSel(0);
  auto report = [](int16_t err) {
    if (err == 0) return;
    oErrorDialog(err);
    oDropError();
    MaybeRun("StopApplying", 0);
  };
  oCatchError([&] { MaybeRun("ApplyCommand", code); });
  bool application = false;
  report(oCatchError([&] { application = CodeCommand(code, true); }));
  if (!application) {
    if (WorkingNotebook() == nullptr) return;
    bool document = false;
    int16_t err = oCatchError([&] { document = CodeCommand(code, false); });
    report(err);
    if (!document && err == 0) {
      if (NotebookHooks().theComment && NotebookHooks().theComment() != nullptr) {
        // Round and the other number forms work on math: passed to the comment's keys, the
        // command's code would replace the comment's selected text.
        if (code >= kCmdRound && code <= kCmdComplexConjugate) {
          oErrorDialog(kErrNoMathSelected);
          return;
        }
        Session.FromFile = 0;
        Session.FromKeyboard = 1;
        report(oCatchError([&] { RunCommand("KeyComment", code); }));
        return;
      }
      WorkingCommand().changeThisTime = 0;
      code = TemplateAsCharacter(code);
      report(oCatchError([&] {
        if (IsDeleteCode(code)) DeleteGuard();
        code = CodeAsCharacter(code);
        if (WorkingPrefs() != nullptr) Session.Fortranish = WorkingPrefs()->fortranish;
        int32_t n = SelectionCount();
        WorkingCommand().wasMultiSelection = n >= 2 ? 1 : 0;
        Session.FromFile = 0;
        if (n < 4) {
          Session.FromKeyboard = 1;
          ScopedValue<Notebook*> wait(Session.LayoutWaitsIn, mayWait && n == 1 ? typedInto : nullptr);
          NotebookChar(code);
        } else {
          Session.FromKeyboard = 0;
          ResetUndo();
          NotebookChar(code);
          DeSizeObj(MainTheory);
          DePixNotebook(WorkingNotebook());
        }
      }));
    }
  }
  Notebook* const nb = WorkingNotebook();
  const bool birddog = nb != nullptr && nb->command.changeThisTime && code != kCmdClear && code != kCmdCut &&
                       nb->sel[0].obj != nullptr;
  if (mayWait && nb == typedInto) {
    OweSelectionShown(*nb, Session.KeysQueuedView, birddog);
    return;
  }
  SizeSelection();
  HiliteSel(1);
  if (birddog) ResizeToBirddog(nb->sel[0].obj, nb->sel[0].where, nullptr);
}

namespace {

// The commands a code names before it is typed at the selection; true when that finished the
// code's work.
bool CodeCommandBeforeTyping(int32_t code) {
  if (CodeFamily(code) == kCodesCommentStyle || CodeFamily(code) == kCodesCommentColour || code == kCmdFontSizeStyle) {
    RunCommand("SetWholeCommentText", code);
    return true;
  }
  if ((code & 0xFF00) == kCodesMark) {
    RunCommand("ConverVarRefWithMark", code & 0xFF);  // the mark number, 0 for none
    return true;
  }
  // Manipulations and whole-code commands are menu codes, far above the character codes.
  if (code >= kFirstCommandCode) {
    for (const ManipulationCode& m : kManipulations) {
      if (m.code == code) {
        RunCommand(m.name, code);
        WorkingCommand().changeThisTime = 1;
        return true;
      }
    }
    for (const CharCommand& c : kCharCommands) {
      if (c.code != code) continue;
      RunCommand(c.command, code);
      if (c.changes) WorkingCommand().changeThisTime = 1;
      return true;
    }
  }
  switch (code) {
    case kCmdCut: RunCommand("CopySel", code); WorkingCommand().changeThisTime = 1; break;
    case kCmdClear: WorkingCommand().changeThisTime = 1; break;
    case 0: WorkingCommand().changeThisTime = 1; return true;
    case kCmdInsertIndices:
      WorkingCommand().changeThisTime = 1;
      if (RunCommand("PrepInsertIJ", code) == 0) return true;
      break;
    default: break;
  }
  return false;
}

}  // namespace

void NotebookChar(int32_t code) {
  // Only the reading loop's own character, typed at one place, may take the next one along.
  NotebookReader* reading = TypingReader();
  const bool readAhead = reading != nullptr && reading->readAhead != 0;
  if (reading != nullptr) reading->readAhead = 0;
  // A character (every code a file's text types, by the thousand) names no command.
  const bool character = code > 0 && code < 0x100;
  if (!character && CodeCommandBeforeTyping(code)) return;
  // Typed at fewer than four places, every edit is journalled (ForeModify): a new journal, or
  // the journal of the command made of steps that sent the code goes on.
  if (Session.FromKeyboard) StartUndo();
  // One place typed at, the common case and every character of a file read at one place: the
  // pair is taken as it is, without copying the whole selection out and back.
  if (code != kCmdSelectEveryStatement && WorkingNotebook() != nullptr && WorkingSel()[0].obj != nullptr &&
      WorkingSel()[1].obj == nullptr) {
    Sel pair = WorkingSel()[0];
    ZeroTheSel();
    if (reading != nullptr) reading->readAhead = readAhead;
    KeyMsg[(*pair.obj)->type](&pair, code);
    if (reading != nullptr) reading->readAhead = 0;
    if (!Session.FromFile) oTakeABreath();
    return;
  }
  Sel saved[kSelPairs];
  SaveSel(saved);
  ZeroTheSel();
  if (code == kCmdSelectEveryStatement) {
    SelectEverything();
    return;
  }
  if (reading != nullptr) reading->readAhead = readAhead && saved[0].obj != nullptr && saved[1].obj == nullptr;
  ApplyToEach(saved, code);
  if (reading != nullptr) reading->readAhead = 0;
  if (saved[0].obj != nullptr) return;
  if (DoControlChar(code, nullptr, kWhole)) return;
  switch (code) {
    case kCmdCut: case kCmdBackspace: case kCmdClear: case kCmdCopy:
    case kCmdCopyAsPicture: case kCmdCopyAsExpression: case kCmdCopyAsImage: case kCmdCopyAsPlainText:
    case kCmdCopyAsTypedMath: case kCmdCopyAsWebPageText: case kCmdIndentLeft: case kCmdIndentRight:
      return;
    // The selection moves (Select In, Out, First, Next, All Within, Statement) have nothing
    // to move without a selection: no new statement is made for them.
    case kCmdSelectIn: case kCmdSelectOut: case kCmdSelectStatement: case kCmdSelectFirst:
    case kCmdSelectNext: case kCmdEscape: case kCmdSelectAllWithin:
      return;
    default: break;
  }
  if (WorkingPrefs() != nullptr && WorkingPrefs()->keyCommands[0] == kCmdNewTextComment) {
    RunCommand("DoNewComment", 'c');
    RunCommand("KeyComment", code);
    return;
  }
  InsAssume(nullptr, 0);
  SaveSel(saved);
  ZeroTheSel();
  ApplyToEach(saved, code);
}

void Notebook::keystroke(int32_t key) { NotebookKeystroke(this, key); }

void NotebookKeystroke(Notebook*, int32_t key) {
  if (CommandRegistered("TestKeystrokeFilter") && RunCommand("TestKeystrokeFilter", key) != 0) return;
  tUserCommand(TranslateChar(key));
}

namespace {

// The commands whose work the notebook layer holds itself.
void RegisterLayerCommands() {
  RegisterPlainCommand("DoUndo", DoUndo);
  RegisterPlainCommand("ToggleAutoSimplify", [] { ToggleSetting(&Prefs::autoSimplify); });
  RegisterPlainCommand("ToggleAutoCasing", [] { ToggleSetting(&Prefs::autoCasing); });
}

}  // namespace

void InstallKeyDispatch() {
  InitKeystrokeTable();
  MassagePrefs(NotebookHooks().LanguageCategory ? NotebookHooks().LanguageCategory() : 'r');
  ResetCommandRegistry();
  KeyMsg.Reset();
  InstallKeyHandlers();
  RegisterLayerCommands();
}
