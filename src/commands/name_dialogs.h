// The dialogs about names: naming a predefined constant or function the first time the engine
// needs it (confirm the short name proposed, or choose another), and the set-up of the declare
// dialogs that offer a name's built-in meanings. The engine reaches the naming through
// PredefHooks().queryNewPredefName; the dialogs' rows (app/dialog_rows.cpp) call the set-up and
// drawing functions here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "notebook/dialog_seams.h"

struct Obj;
class oDlgWidget;

inline constexpr int16_t kErrNameDeclared = 13210;
inline constexpr int16_t kErrBadName = 13211;

// 817: the short name proposed for a predefined id, drawn in widget 5.
struct ConfirmPredefNameAnswers {
  oDlgWidget* widget;
};
// 818: the name typed (text 6, Mac Roman).
struct ChoosePredefNameAnswers {
  char name[kDialogTextSize];
};

// Asks for a name for id (817, then 818 while the user chooses another), declares it in the
// main theory and returns a reference to it. A name that is not a name, or is declared already,
// is refused with its message and asked again; Cancel raises kErrCancel.
Obj** queryNewPredefName(int32_t id);
// The name proposed by the running (or last) question, in its typed form; empty when the
// short name is declared already.
const std::string& PredefNameProposal();
// Makes NewPredef ask through queryNewPredefName.
void InstallPredefNaming();

// Set-up of 817 and 818: the question names id's long name; 818's text starts as the proposal.
void InitConfirmPredefNameDialog();
void InitChoosePredefNameDialog();
// Draws the proposal centred in 817's widget w.
void ConfirmNameDrawShortName(oDlgWidget* w);

// Fills the "%s" of dialog item's text with id's long name (nothing for an id without a row).
void InitItemToLongName(int32_t id, int32_t item);

// Set-up of the declare dialogs with one, two or three built-in meanings of the name being
// declared (814 to 816): each names the meanings' ids, in order, in its items.
void InitDeclareSpecial(const std::array<int32_t, 3>& meanings);
void InitDeclareSpecial2(const std::array<int32_t, 3>& meanings);
void InitDeclareSpecial3(const std::array<int32_t, 3>& meanings);
