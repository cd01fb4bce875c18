// The Get Info command: describes each selected part in a dialog (its kind, class, parts and
// statements), and on More shows what is known about a variable, a predefined name's
// declaration or the assumptions a conclusion depends on; a click on one of those reveals and
// selects it. The dialogs are run by the start-up's dialog functions through GetInfoDialogHook.
#pragma once

struct CommandContext;

#include <cstdint>
#include <functional>
#include <string>

struct Obj;

inline constexpr int16_t kErrGetInfoNothingSelected = 13327;
inline constexpr int32_t kMoreVarRows = 6;
inline constexpr int32_t kMoreContigRows = 7;

// What dialog 830 shows about the part being described (valid while one Get Info runs).
struct GetInfoFacts {
  Obj** shown = nullptr;         // the part, parentheses taken off
  std::string kindText;          // the description of its kind
  std::string classTitle;        // its class's menu title; empty for statements and symbols
  int32_t subExpressions = 0;    // child slots that are not statements
  int32_t statements = -1;       // statements held by a theory-like part; -1 for the rest
  int32_t rows = 0, cols = 0;    // a matrix's dimensions
  bool disableMore = true;       // neither knowable nor a holder of contingencies
};

// Fills the facts of part (with the parentheses of a '(' node taken off).
GetInfoFacts DescribeForInfo(Obj** part);
const GetInfoFacts& CurrentInfoFacts();

// Initialisers of the More dialogs (831 variable, 832 predefined name, 833 contingencies),
// called by the dialogs after their items exist.
void InitMoreVarInfo();
void InitMorePdefInfo();
void InitMoreContigDialog();
// Row n (from 1) of the More dialogs: the statement shown there, or null for a blank row.
Obj** MoreInfoRow(int32_t row);
Obj** MoreContigRow(int32_t row);
// Whether row n (from 1) can be clicked.
bool MoreInfoClickable(int32_t row);
bool MorePdefClickable(int32_t row);
bool MoreContigClickable(int32_t row);

// Runs dialog 830, 831, 832 or 833 and answers its final status. The start-up fills it.
std::function<int32_t(int16_t dialog)>& GetInfoDialogHook();

// The command (code 0x7507).
void DoGetInfo(CommandContext& ctx);
// Registers DoGetInfo; call it after InstallCommandDispatch, which empties the registry.
void InstallInfoCommands();
