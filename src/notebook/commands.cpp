// Command dispatch: tUserCommand, NotebookChar, the registry of other subsystems' commands
// and the per-kind key table.
#include "notebook/commands.h"

#include <map>
#include <string>

#include "algebra/conclusions.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/handlers.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/keystrokes.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/undo.h"
#include "typeset/invalidate.h"

int32_t thechar = 0;
uint8_t lastOperator = 0;
uint8_t FromFile = 0;
uint8_t FromKeyboard = 0;
uint8_t WasMultiSelection = 0;

namespace {

std::map<std::string, CommandHandler>& Registry() {
  static std::map<std::string, CommandHandler> registry;
  return registry;
}

const CommandHandler* Find(const char* name) {
  auto it = Registry().find(name);
  return it == Registry().end() || !it->second ? nullptr : &it->second;
}

// Apply's hooks do nothing while Apply mode is not built.
void MaybeRun(const char* name, int32_t code) {
  if (const CommandHandler* h = Find(name)) (*h)(code);
}


// The application commands, which need no notebook. True when the code was one.
bool ApplicationCommand(int32_t code) {
  switch (code) {
    case 0x7565: RunCommand("oDoQuit", code); return true;
    case 0x7566: RunCommand("DoStarterNotebook", code); return true;
    case 0x7561: RunCommand("DoOpenNotebook", code); return true;
    case 0x7560: RunCommand("DoNewNotebook", code); return true;
    default: return false;
  }
}

void ToggleSetting(uint8_t Prefs::*field) {
  if (ThePrefs == nullptr) return;
  ThePrefs->*field = ThePrefs->*field ? 0 : 1;
  PrefsChanged();
}

// The document commands. True when the code was one.
bool DocumentCommand(int32_t code) {
  if ((code & 0xFFF0) == 0x7540) {
    RunCommand("DoSetPrecision", code & 15);
    return true;
  }
  if ((code & 0xFF00) == 0x7700) {
    RunCommand("DoInsertGraphPrimitive", code);
    return true;
  }
  switch (code) {
    case 0x7505: RunCommand("DoNewCase", code); return true;
    case 0x7461: RunCommand("DoStartAnimation", code); return true;
    case 0x7462: RunCommand("DoStopAnimation", code); return true;
    case 0x6208: ToggleSetting(&Prefs::autoSimplify); return true;
    case 0x6209: ToggleSetting(&Prefs::autoCasing); return true;
    case 0x6111: DoUndo(); return true;
    case 0x7481: RunCommand("DoReDrawAll", code); return true;
    case 0x7502: RunCommand("DoClarify", code); return true;
    case 0x7506: RunCommand("DoMakeDefinition", 0); return true;
    case 0x750D: RunCommand("DoMakeDefinition", 1); return true;
    case 0x7507: RunCommand("DoGetInfo", code); return true;
    case 0x750A: RunCommand("DoCollapse", 0); return true;
    case 0x750B: RunCommand("DoCollapse", 1); return true;
    case 0x7522: RunCommand("DoReManipulateAll", code); return true;
    case 0x7562: RunCommand("DoCloseNotebook", code); return true;
    case 0x7563: RunCommand("DoSaveNotebook", code); return true;
    case 0x7568: RunCommand("DoSaveAsNotebook", code); return true;
    case 0x7564: RunCommand("PrintNotebook", code); return true;
    default: return false;
  }
}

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

int32_t SelectionCount() {
  int32_t n = 0;
  while (TheSelection[n].obj) ++n;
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

// Applies the code to each pair of a saved selection.
// A command may leave new or changed nodes unsized (a keystroke that wraps a sum in
// parentheses, a selection moved to a statement made just now); the highlight and the caret
// are placed from the sizes, so each selected node that has none is re-sized first, through
// the same call a change of that node makes.
void SizeSelection() {
  if (ActiveNotebook == nullptr || TheSelection == nullptr) return;
  for (int32_t i = 0; TheSelection[i].obj; ++i) {
    Obj** o = TheSelection[i].obj;
    bool valid = true;
    for (Obj** n = o; n && valid; n = (*n)->parent) valid = ((*n)->flags & kFlagSizeValid) != 0;
    if (!valid) DeSizeObj(o);
  }
}

void ApplyToEach(Sel* saved, int32_t code) {
  for (int32_t i = 0; saved[i].obj; ++i) {
    thechar = code;
    Sel pair = saved[i];
    KeyMsg[(*pair.obj)->type](&pair);
    oTakeABreath();
  }
}

}  // namespace

Obj** CommandObject = nullptr;

void RegisterCommand(const char* name, CommandHandler handler) { Registry()[name] = std::move(handler); }
bool CommandRegistered(const char* name) { return Find(name) != nullptr; }

int32_t RunCommand(const char* name, int32_t code) {
  const CommandHandler* h = Find(name);
  if (h == nullptr) oError(kErrUnimplemented);
  return (*h)(code);
}

void ResetCommandRegistry() { Registry().clear(); }

int32_t ApplyMode() {
  const CommandHandler* h = Find("ApplyMode");
  return h ? (*h)(0) : 0;
}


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
  report(oCatchError([&] { application = ApplicationCommand(code); }));
  if (!application) {
    if (ActiveNotebook == nullptr) return;
    bool document = false;
    int16_t err = oCatchError([&] { document = DocumentCommand(code); });
    report(err);
    if (!document && err == 0) {
      if (NotebookHooks().theComment && NotebookHooks().theComment() != nullptr) {
        FromFile = 0;
        FromKeyboard = 1;
        report(oCatchError([&] { RunCommand("KeyComment", code); }));
        return;
      }
      ChangeThisTime = 0;
      code = TemplateAsCharacter(code);
      report(oCatchError([&] {
        if (IsDeleteCode(code)) DeleteGuard();
        code = CodeAsCharacter(code);
        if (ThePrefs != nullptr) Fortranish = ThePrefs->fortranish;
        int32_t n = SelectionCount();
        WasMultiSelection = n >= 2 ? 1 : 0;
        FromFile = 0;
        if (n < 4) {
          FromKeyboard = 1;
          NotebookChar(code);
        } else {
          FromKeyboard = 0;
          ResetUndo();
          NotebookChar(code);
          DeSizeObj(MainTheory);
          DePixNotebook(ActiveNotebook);
        }
      }));
    }
  }
  SizeSelection();
  HiliteSel(1);
  if (ChangeThisTime && code != 0x6116 && code != 0x6113 && TheSelection != nullptr &&
      TheSelection[0].obj != nullptr) {
    ResizeToBirddog(TheSelection[0].obj, TheSelection[0].where, nullptr);
  }
}

void NotebookChar(int32_t code) {
  if ((code & 0xFF00) == 0x6000 || (code & 0xFF00) == 0x6700 || code == 0x6400) {
    RunCommand("SetWholeCommentText", code);
    return;
  }
  if ((code & 0xFF00) == 0x4100) {
    RunCommand("ConverVarRefWithMark", code);
    return;
  }
  for (const ManipulationCode& m : kManipulations) {
    if (m.code == code) {
      RunCommand(m.name, code);
      ChangeThisTime = 1;
      return;
    }
  }
  switch (code) {
    case 0x7037: RunCommand("DoNumSolve", code); return;
    case 0x6124: RunCommand("CopySelAsPict", code); return;
    case 0x6125: RunCommand("CopySelAsExpr", code); return;
    case 0x6114: RunCommand("CopySel", code); return;
    case 0x6115: RunCommand("Paste", code); ChangeThisTime = 1; return;
    case 0x6113: RunCommand("CopySel", code); ChangeThisTime = 1; break;
    case 0x6116: ChangeThisTime = 1; break;
    case 0x6203: RunCommand("FlipRulerMode", code); ChangeThisTime = 1; return;
    case 0: ChangeThisTime = 1; return;
    case 0x5401:
      ChangeThisTime = 1;
      if (RunCommand("PrepInsertIJ", code) == 0) return;
      break;
    default: break;
  }
  if (FromKeyboard) ResetUndo();
  Sel saved[kSelPairs];
  SaveSel(saved);
  ZeroTheSel();
  if (code == 0x6307) {
    SelectEverything();
    return;
  }
  ApplyToEach(saved, code);
  if (saved[0].obj != nullptr) return;
  if (DoControlChar(code, nullptr, kWhole)) return;
  switch (code) {
    case 0x6113: case 0x6602: case 0x6116: case 0x6114:
    case 0x6124: case 0x6125: case 0x6631: case 0x6632:
      return;
    default: break;
  }
  if (ThePrefs != nullptr && ThePrefs->keyCommands[0] == 0x6642) {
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

void InstallCommandDispatch() {
  InitKeystrokeTable();
  MassagePrefs(NotebookHooks().LanguageCategory ? NotebookHooks().LanguageCategory() : 'r');
  ResetCommandRegistry();
  KeyMsg.Reset();
  InstallKeyHandlers();
  NotebookHooks().SetKeyCommand = [](int32_t key, int32_t command) { SetKeyCommand(key, command); };
}
