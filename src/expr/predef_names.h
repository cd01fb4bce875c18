// Naming predefined constants and functions: declaring an id under its short name, asking the
// user to confirm or choose a name, and the set-up and drawing hooks of those dialogs and of
// the declare dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "expr/obj.h"

inline constexpr int16_t kErrNameDeclared = 13210;
inline constexpr int16_t kErrBadName = 13211;

// Declares id's short name ("normal" without a row) in theory, bound to id.
Obj** GeneratePreDef(Obj** theory, int32_t id);
// Asks for a name for id, declares it in the main theory and returns a reference to it.
Obj** queryNewPredefName(int32_t id);
// The name proposed by the running (or last) query, in its typed form; empty when the short
// name is already declared.
const std::string& PredefNameProposal();
void InitConfirmPredefNameDialog();
void InitChoosePredefNameDialog();
void ConfirmNameDrawShortName();
// Formats the text of dialog item (a format with one "%s") with id's long name.
void InitItemToLongName(int32_t id, int32_t item);
// Makes NewPredef ask through queryNewPredefName.
void InstallPredefNaming();
