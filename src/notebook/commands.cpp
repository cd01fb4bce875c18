// Command dispatch: tUserCommand, NotebookChar, the registry of other subsystems' commands
// and the per-kind key table.
#include "notebook/commands.h"

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/transform.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/variables.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/handlers.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/keystrokes.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "typeset/invalidate.h"

namespace {

// Apply's hooks do nothing while Apply mode is not built.
void MaybeRun(const char* name, int32_t code) {
  if (CommandRegistered(name)) RunCommand(name, code);
}

// Runs the command a code names. True when the code named one; application: only the
// commands that need no notebook.
bool CodeCommand(int32_t code, bool application) {
  if (!application && (code & 0xFFF0) == 0x7540) {
    RunCommand("DoSetPrecision", code & 15);
    return true;
  }
  if (!application && (code & 0xFF00) == 0x7700) {
    RunCommand("DoInsertGraphPrimitive", code);
    return true;
  }
  const CommandCodeRow* row = FindCommandCode(code);
  if (row == nullptr || row->needsNotebook == application) return false;
  RunCommand(row->command, row->passCode ? code : row->argument);
  return true;
}

void ToggleSetting(uint8_t Prefs::*field) {
  if (Session.ThePrefs == nullptr) return;
  Session.ThePrefs->*field = Session.ThePrefs->*field ? 0 : 1;
  PrefsChanged();
}

}  // namespace

// Template codes that stand for a typed character.
int32_t TemplateAsCharacter(int32_t code) {
  if ((code & 0xFF00) == 0x4700) return code - 0x3800;
  switch (code) {
    case 0x4203: case 0xC203: return 0x0F5F;
    case 0x4202: case 0xC202: return 0x0F5E;
    case 0x4004: return 0x0F7C;
    case 0x4001: return 0x0F28;
    case 0x4807: return 0x0F2D;
    case 0x5330: return 0x0F65;
    default: return code;
  }
}

// Codes that name a character become it.
int32_t CodeAsCharacter(int32_t code) {
  if ((code & 0xFF00) == 0x0F00) return code & 0xFF;
  switch (code) {
    case 0x5321: return 0xEE;
    case 0x5322: return 0x80;
    case 0x5323: return 0x82;
    case 0x5324: return 0xDB;
    case 0x5325: return 0x85;
    case 0x5326: return 0xB4;
    case 0x5327: return 0x40;
    default: break;
  }
  if ((code & 0xFF00) == 0x1200) {
    uint8_t mapped = static_cast<uint8_t>(SymbolToVorn(static_cast<char>(code & 0xFF)));
    if (mapped != 0) return mapped;
  }
  return code;
}

namespace {

int32_t SelectionCount() {
  int32_t n = 0;
  while (Session.TheSelection[n].obj) ++n;
  return n;
}

struct ManipulationCode {
  int32_t code;
  const char* name;
};
constexpr ManipulationCode kManipulations[] = {
    {0x7001, "DoSimplify"},          {0x7002, "DoSuperExpand"},       {0x7005, "DoExpand"},
    {0x7006, "DoCollect"},           {0x7007, "DoFactor"},            {0x7009, "DoIsolate"},
    {0x700A, "DoMoveOver"},          {0x700B, "DoCommute"},           {0x700C, "DoTaylor"},
    {0x700F, "DoIntegrateByParts"},  {0x7011, "DoIntegrateByParts"},  {0x702E, "DoIntegrateByUSub"},
    {0x7003, "DoTransform"},         {0x7004, "DoCalculate"},         {0x700E, "DoUnCalculate"},
    {0x700D, "DoApply"},             {0x7010, "DoSubstitute"},
};

// Codes that NotebookChar hands to a command whole; changes: the notebook changes.
struct CharCommand {
  int32_t code;
  const char* command;
  bool changes;
};
constexpr CharCommand kCharCommands[] = {
    {0x7037, "DoNumSolve", false},   {0x6124, "CopySelAsPict", false},
    {0x6125, "CopySelAsExpr", false}, {0x6114, "CopySel", false},
    {0x6115, "Paste", true},          {0x6203, "FlipRulerMode", true},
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
    {0x6642, "DoNewComment", true}, {0x6643, "DoNewIndepDecl", true},
    {0x6644, "DoNewRule", true},    {0x6645, "DoNewVarDef", true},
    {0x7520, "DoNewTable", true},
};

// Applies the code to each pair of a saved selection, breathing after each; a file's reading
// loop breathes after every character itself, so the last pair's breath is left to it.
void ApplyToEach(Sel* saved, int32_t code) {
  for (int32_t i = 0; saved[i].obj; ++i) {
    Session.thechar = code;
    Sel pair = saved[i];
    KeyMsg[(*pair.obj)->type](&pair);
    if (!Session.FromFile || saved[i + 1].obj) oTakeABreath();
  }
}

}  // namespace

// A command may leave new or changed nodes unsized (a keystroke that wraps a sum in
// parentheses, a selection moved to a statement made just now); the highlight and the caret
// are placed from the sizes, so each selected node that has none is re-sized first, through
// the same call a change of that node makes.
void SizeSelection() {
  if (Session.ActiveNotebook == nullptr || Session.TheSelection == nullptr) return;
  for (int32_t i = 0; Session.TheSelection[i].obj; ++i) {
    Obj** o = Session.TheSelection[i].obj;
    bool valid = true;
    for (Obj** n = o; n && valid; n = (*n)->parent) valid = ((*n)->flags & kFlagSizeValid) != 0;
    if (!valid) DeSizeObj(o);
  }
}

const std::vector<CommandCodeRow>& CommandCodeTable() {
  // clang-format off
  static const std::vector<CommandCodeRow> table = {
      // The application's commands.
      {0x7560, "DoNewNotebook",      0, true,  false},
      {0x7561, "DoOpenNotebook",     0, true,  false},
      {0x7565, "oDoQuit",            0, true,  false},
      {0x7566, "DoStarterNotebook",  0, true,  false},
      // The active notebook's commands.
      {0x6111, "DoUndo",             0, true,  true},
      {0x6208, "ToggleAutoSimplify", 0, true,  true},
      {0x6209, "ToggleAutoCasing",   0, true,  true},
      {0x7461, "DoStartAnimation",   0, true,  true},
      {0x7462, "DoStopAnimation",    0, true,  true},
      {0x7481, "DoReDrawAll",        0, true,  true},
      {0x7502, "DoClarify",          0, true,  true},
      {0x7505, "DoNewCase",          0, true,  true},
      {0x7506, "DoMakeDefinition",   0, false, true},
      {0x750D, "DoMakeDefinition",   1, false, true},
      {0x7507, "DoGetInfo",          0, true,  true},
      {0x750A, "DoCollapse",         0, false, true},
      {0x750B, "DoCollapse",         1, false, true},
      {0x7522, "DoReManipulateAll",  0, true,  true},
      {0x7562, "DoCloseNotebook",    0, true,  true},
      {0x7563, "DoSaveNotebook",     0, true,  true},
      {0x7564, "PrintNotebook",      0, true,  true},
      {0x7568, "DoSaveAsNotebook",   0, true,  true},
  };
  // clang-format on
  return table;
}

const char* CommandOfCode(int32_t code) {
  if ((code & 0xFFF0) == 0x7540) return "DoSetPrecision";
  if ((code & 0xFF00) == 0x7700) return "DoInsertGraphPrimitive";
  if ((code & 0xFF00) == 0x4100) return "ConverVarRefWithMark";
  if ((code & 0xFF00) == 0x6000 || (code & 0xFF00) == 0x6700 || code == 0x6400)
    return "SetWholeCommentText";
  if (const CommandCodeRow* row = FindCommandCode(code)) return row->command;
  for (const ManipulationCode& m : kManipulations)
    if (m.code == code) return m.name;
  for (const CharCommand& c : kCharCommands)
    if (c.code == code) return c.command;
  for (const CharCommand& c : kNewStatementCommands)
    if (c.code == code) return c.command;
  if (code == 0x6113) return "CopySel";
  if (code == 0x5401) return "PrepInsertIJ";
  return nullptr;
}

const CommandCodeRow* FindCommandCode(int32_t code) {
  for (const CommandCodeRow& row : CommandCodeTable())
    if (row.code == code) return &row;
  return nullptr;
}

int32_t ApplyMode() { return CommandRegistered("ApplyMode") ? RunCommand("ApplyMode", 0) : 0; }

void tUserCommand(int32_t code, int32_t) {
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
    if (Session.ActiveNotebook == nullptr) return;
    bool document = false;
    int16_t err = oCatchError([&] { document = CodeCommand(code, false); });
    report(err);
    if (!document && err == 0) {
      if (NotebookHooks().theComment && NotebookHooks().theComment() != nullptr) {
        Session.FromFile = 0;
        Session.FromKeyboard = 1;
        report(oCatchError([&] { RunCommand("KeyComment", code); }));
        return;
      }
      Session.ChangeThisTime = 0;
      code = TemplateAsCharacter(code);
      report(oCatchError([&] {
        if (IsDeleteCode(code)) DeleteGuard();
        code = CodeAsCharacter(code);
        if (Session.ThePrefs != nullptr) Session.Fortranish = Session.ThePrefs->fortranish;
        int32_t n = SelectionCount();
        Session.WasMultiSelection = n >= 2 ? 1 : 0;
        Session.FromFile = 0;
        if (n < 4) {
          Session.FromKeyboard = 1;
          NotebookChar(code);
        } else {
          Session.FromKeyboard = 0;
          ResetUndo();
          NotebookChar(code);
          DeSizeObj(MainTheory);
          DePixNotebook(Session.ActiveNotebook);
        }
      }));
    }
  }
  SizeSelection();
  HiliteSel(1);
  if (Session.ChangeThisTime && code != 0x6116 && code != 0x6113 && Session.TheSelection != nullptr &&
      Session.TheSelection[0].obj != nullptr) {
    ResizeToBirddog(Session.TheSelection[0].obj, Session.TheSelection[0].where, nullptr);
  }
}

namespace {

// The commands a code names before it is typed at the selection; true when that finished the
// code's work.
bool CodeCommandBeforeTyping(int32_t code) {
  if ((code & 0xFF00) == 0x6000 || (code & 0xFF00) == 0x6700 || code == 0x6400) {
    RunCommand("SetWholeCommentText", code);
    return true;
  }
  if ((code & 0xFF00) == 0x4100) {
    RunCommand("ConverVarRefWithMark", code & 0xFF);  // the mark number, 0 for none
    return true;
  }
  // Manipulations and whole-code commands are menu codes, far above the character codes.
  if (code >= kFirstCommandCode) {
    for (const ManipulationCode& m : kManipulations) {
      if (m.code == code) {
        RunCommand(m.name, code);
        Session.ChangeThisTime = 1;
        return true;
      }
    }
    for (const CharCommand& c : kCharCommands) {
      if (c.code != code) continue;
      RunCommand(c.command, code);
      if (c.changes) Session.ChangeThisTime = 1;
      return true;
    }
  }
  switch (code) {
    case 0x6113: RunCommand("CopySel", code); Session.ChangeThisTime = 1; break;
    case 0x6116: Session.ChangeThisTime = 1; break;
    case 0: Session.ChangeThisTime = 1; return true;
    case 0x5401:
      Session.ChangeThisTime = 1;
      if (RunCommand("PrepInsertIJ", code) == 0) return true;
      break;
    default: break;
  }
  return false;
}

}  // namespace

void NotebookChar(int32_t code) {
  // Only the reading loop's own character, typed at one place, may take the next one along.
  const bool readAhead = Session.ReadAhead != 0;
  Session.ReadAhead = 0;
  // A character (every code a file's text types, by the thousand) names no command.
  const bool character = code > 0 && code < 0x100;
  if (!character && CodeCommandBeforeTyping(code)) return;
  if (Session.FromKeyboard) ResetUndo();
  // One place typed at, the common case and every character of a file read at one place: the
  // pair is taken as it is, without copying the whole selection out and back.
  if (code != 0x6307 && Session.ActiveNotebook != nullptr && Session.TheSelection[0].obj != nullptr &&
      Session.TheSelection[1].obj == nullptr) {
    Sel pair = Session.TheSelection[0];
    ZeroTheSel();
    Session.ReadAhead = readAhead;
    Session.thechar = code;
    KeyMsg[(*pair.obj)->type](&pair);
    Session.ReadAhead = 0;
    if (!Session.FromFile) oTakeABreath();
    return;
  }
  Sel saved[kSelPairs];
  SaveSel(saved);
  ZeroTheSel();
  if (code == 0x6307) {
    SelectEverything();
    return;
  }
  Session.ReadAhead = readAhead && saved[0].obj != nullptr && saved[1].obj == nullptr;
  ApplyToEach(saved, code);
  Session.ReadAhead = 0;
  if (saved[0].obj != nullptr) return;
  if (DoControlChar(code, nullptr, kWhole)) return;
  switch (code) {
    case 0x6113: case 0x6602: case 0x6116: case 0x6114:
    case 0x6124: case 0x6125: case 0x6631: case 0x6632:
      return;
    // The selection moves (Select In, Out, First, Next, All Within, Statement) have nothing
    // to move without a selection: no new statement is made for them.
    case 0x6300: case 0x6301: case 0x6302: case 0x6303: case 0x6304: case 0x6305: case 0x6306:
      return;
    default: break;
  }
  if (Session.ThePrefs != nullptr && Session.ThePrefs->keyCommands[0] == 0x6642) {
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
  // Names typed with apostrophes for the program's special letters, both ways.
  TheoryHooks().VornToApostrophe = VornToApostropheText;
  TheoryHooks().ApostropheToVorn = ApostropheToVornText;
  // The whole byte indexes the class table: names with letters from 0x80 up (pi) are names.
  TheoryHooks().IsSymbolicChar = [](uint8_t c) { return keycharmap[c] == 1; };
  TheoryHooks().oGetLanguageCategory = [] {
    return NotebookHooks().LanguageCategory ? NotebookHooks().LanguageCategory() : 'r';
  };
  NotebookHooks().SetKeyCommand = [](int32_t key, int32_t command) { SetKeyCommand(key, command); };
}
