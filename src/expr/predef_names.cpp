// Naming predefined ids: the short-name declaration and the confirm and choose dialogs.
#include "expr/predef_names.h"

#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

namespace {
int32_t gQueryId = 0;
std::string gProposal;
int32_t gDeclareIds[3] = {-1, -1, -1};

// Why a typed name cannot be declared: 0 fine, else the message to show.
int16_t CheckName(const std::string& name) {
  if (name.empty() || name.size() > static_cast<size_t>(kMaxNameLength)) return kErrBadName;
  for (unsigned char c : name) {
    if (!THOOK(IsSymbolicChar, c)) return kErrBadName;
  }
  return 0;
}
}  // namespace

const std::string& PredefNameProposal() { return gProposal; }

Obj** GeneratePreDef(Obj** theory, int32_t id) {
  char buf[kLeafTextSize + 8];
  IDToShortName(id, buf);
  return DeclarePredef(buf, id, theory);
}

Obj** queryNewPredefName(int32_t id) {
  gQueryId = id;
  Obj** theory = TheTheory ? TheTheory : MainTheory;
  if (theory) THOOK(Compile, theory);
  char shortName[kLeafTextSize + 8];
  IDToShortName(id, shortName);
  gProposal = NameLookup(theory, shortName) ? std::string() : THOOK(VornToApostrophe, shortName);
  if (MainTheory == nullptr) oError(kErrNoTheory);
  THOOK(Compile, MainTheory);
  for (;;) {
    int32_t answer = THOOK(DoConfirmPredefNameDialog);
    std::string name;
    if (answer == 1) {
      name = THOOK(ApostropheToVorn, gProposal);
      if (int16_t bad = CheckName(name)) {
        oErrorDialog(bad);
        continue;
      }
    } else if (answer == 2) {
      for (;;) {
        std::string typed = gProposal;
        if (THOOK(DoChoosePredefNameDialog, typed) != 1) oError(kErrCancel);
        name = THOOK(ApostropheToVorn, typed);
        int16_t bad = CheckName(name);
        if (bad == 0) break;
        oErrorDialog(bad);
      }
    } else {
      oError(kErrCancel);
    }
    if (NameLookup(MainTheory, name.c_str())) {
      oErrorDialog(kErrNameDeclared);
      continue;
    }
    return MakeVarRef(DeclarePredef(name.c_str(), id, MainTheory));
  }
}

void InitItemToLongName(int32_t id, int32_t item) {
  if (IDToRow(id) < 0) return;
  char longName[256];
  IDToLongName(id, longName);
  std::string text = THOOK(GetDialogItemText, item);
  // The item text is a format with one "%s"; it is filled by hand, never handed to printf.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, longName);
  THOOK(SetDialogItemText, item, text);
}

void InitConfirmPredefNameDialog() { InitItemToLongName(gQueryId, 4); }

void InitChoosePredefNameDialog() {
  InitItemToLongName(gQueryId, 3);
  THOOK(SetDialogItemText, 6, gProposal);
}

void ConfirmNameDrawShortName() {
  THOOK(DrawCenteredInAnswer, THOOK(ApostropheToVorn, gProposal));
}

void InstallPredefNaming() { PredefHooks().queryNewPredefName = queryNewPredefName; }

void SetDeclareMeanings(int32_t id1, int32_t id2, int32_t id3) {
  gDeclareIds[0] = id1;
  gDeclareIds[1] = id2;
  gDeclareIds[2] = id3;
}

void InitDeclareSpecial() {
  THOOK(EnableDialogItem, 3, true);
  InitItemToLongName(gDeclareIds[0], 6);
}

void InitDeclareSpecial2() {
  THOOK(EnableDialogItem, 4, true);
  InitItemToLongName(gDeclareIds[0], 7);
  InitItemToLongName(gDeclareIds[1], 8);
}

void InitDeclareSpecial3() {
  THOOK(EnableDialogItem, 4, true);
  InitItemToLongName(gDeclareIds[0], 8);
  InitItemToLongName(gDeclareIds[1], 9);
  InitItemToLongName(gDeclareIds[2], 10);
}
