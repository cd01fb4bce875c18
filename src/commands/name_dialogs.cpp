// The dialogs about names: naming predefined ids and the declare dialogs' built-in meanings.
#include "commands/name_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/key_edit.h"
#include "notebook/keystrokes.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/fonts.h"
#include "typeset/font_table.h"

namespace {

// The id and the proposal of the running question. The set-up and drawing functions of dialogs 817
// and 818 are not passed them and read them here, so both must be set before a dialog opens.
int32_t gQueryId = 0;
std::string gProposal;

// Why a typed name cannot be declared: 0 fine, else the message to show. The whole byte
// indexes the class table: names with letters from 0x80 up (pi) are names.
int16_t CheckName(const std::string& name) {
  // The length is counted in bytes of the internal form, so typed text has to go through
  // ApostropheToVornText before it is checked.
  if (name.empty() || name.size() > static_cast<size_t>(kMaxNameLength)) return kErrBadName;
  for (unsigned char c : name) {
    if (keycharmap[c] != 1) return kErrBadName;
  }
  return 0;
}

}  // namespace

const std::string& PredefNameProposal() { return gProposal; }

// Runs the question as a loop that is left only by a declared name or a raised error. The proposal
// is looked up in the current theory, but the final name is checked against, and declared in, the
// main theory.
Obj** queryNewPredefName(int32_t id) {
  gQueryId = id;
  Obj** theory = TheTheory ? TheTheory : MainTheory;
  if (theory) Compile(theory);
  char shortName[kLeafTextSize + 8];
  IDToShortName(id, shortName);
  // A short name already in use is not proposed: the proposal is then empty, and accepting it in
  // 817 fails CheckName.
  gProposal = NameLookup(theory, shortName) ? std::string() : VornToApostropheText(shortName);
  if (MainTheory == nullptr) oError(kErrNoTheory);
  Compile(MainTheory);
  for (;;) {
    ConfirmPredefNameAnswers confirm{};
    const int32_t answer = RunNotebookDialog(817, &confirm);
    std::string name;
    if (answer == 1) {
      name = ApostropheToVornText(gProposal);
      if (int16_t bad = CheckName(name)) {
        oErrorDialog(bad);
        // Back to 817, where the user can still turn to choosing another name.
        continue;
      }
    } else if (answer == 2) {
      for (;;) {
        ChoosePredefNameAnswers choose{};
        // Each pass starts again from the proposal, not from the text just refused.
        std::snprintf(choose.name, sizeof choose.name, "%s", gProposal.c_str());
        if (RunNotebookDialog(818, &choose) != 1) oError(kErrCancel);
        name = ApostropheToVornText(choose.name);
        int16_t bad = CheckName(name);
        // Only a well-formed name leaves the inner loop; a bad one reopens 818 without going back
        // through 817.
        if (bad == 0) break;
        oErrorDialog(bad);
      }
    } else {
      oError(kErrCancel);
    }
    // Tested for both ways of answering. A name taken already leads back to 817, even when it was
    // typed in 818.
    if (NameLookup(MainTheory, name.c_str())) {
      oErrorDialog(kErrNameDeclared);
      continue;
    }
    return MakeVarRef(DeclarePredef(name.c_str(), id, MainTheory));
  }
}

void InstallPredefNaming() { PredefHooks().queryNewPredefName = queryNewPredefName; }

void InitItemToLongName(int32_t id, int32_t item) {
  // An id without a row leaves the item's text as it stands.
  if (IDToRow(id) < 0) return;
  char longName[256];
  IDToLongName(id, longName);
  const oDialogItemState* it = mTheDialog ? mTheDialog->Item(item) : nullptr;
  std::string text = it ? it->text : std::string();
  // The item text is a format with one "%s"; it is filled by hand, never handed to printf.
  size_t at = text.find("%s");
  // Only the first "%s" is replaced, and a text without one is set back unchanged.
  if (at != std::string::npos) text.replace(at, 2, longName);
  oSetDText(item, text.c_str());
}

void InitConfirmPredefNameDialog() { InitItemToLongName(gQueryId, 4); }

void InitChoosePredefNameDialog() {
  InitItemToLongName(gQueryId, 3);
  oSetDText(6, gProposal.c_str());
}

void ConfirmNameDrawShortName(oDlgWidget* w) {
  if (!w) return;
  const std::string text = ApostropheToVornText(gProposal);
  const oFontID sys{mSystemID, static_cast<int16_t>(mSystemFontDSize), 0};
  const int32_t font = oGetFontIndex(&sys, sys.size);
  const oZone& z = w->portZone;
  const int32_t width = w->stringWidth(text.c_str(), font);
  // Centred by half the spare width: in a zone 100 wide, a 60 wide name starts 20 from the left. A
  // name wider than the zone starts at its left edge. The baseline lies a third of the font size
  // below the middle.
  w->drawString(text.c_str(), font, z.left + std::max(0, (z.right - z.left - width) / 2),
                (z.top + z.bottom) / 2 + mSystemFontDSize / 3);
}

// The array has three places in all three set-ups, but this one reads only the first and the next
// only the first two.
void InitDeclareSpecial(const std::array<int32_t, 3>& meanings) {
  oEnableDItem(3, 1);
  InitItemToLongName(meanings[0], 6);
}

void InitDeclareSpecial2(const std::array<int32_t, 3>& meanings) {
  oEnableDItem(4, 1);
  InitItemToLongName(meanings[0], 7);
  InitItemToLongName(meanings[1], 8);
}

void InitDeclareSpecial3(const std::array<int32_t, 3>& meanings) {
  oEnableDItem(4, 1);
  InitItemToLongName(meanings[0], 8);
  InitItemToLongName(meanings[1], 9);
  InitItemToLongName(meanings[2], 10);
}
