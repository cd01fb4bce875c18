// The commands that run the engine on the active notebook's selection: the manipulations
// Simplify, Calculate, UnCalculate and Transform, the number commands (Round, Real Part and the
// like), definitions, conclusions (De-Contingent, De-Dependent, Divert) and New Rule. Each
// reads the selection, hands the engine its inputs and puts the result in place; what is
// computed lives in src/algebra and src/numeric.
#pragma once

#include <cstdint>

struct Obj;
struct CommandContext;
class Notebook;
class oPane;

// Simplify: SimplifyManip on the selection as step 1; information 13222 when a selected
// integral stays an integral.
void DoSimplify(CommandContext& ctx);
// Calculate: CalculateIt on the selection as step 4.
void DoCalculate(CommandContext& ctx);
// UnCalculate: UnCalculate on the selection as step 14.
void DoUnCalculate(CommandContext& ctx);
// Transform: UserTransform on each selected part as step 3.
void DoTransform(CommandContext& ctx);
// The callbacks of Transform's choice dialogs: the next and previous page items enabled when
// there is such a page; whether candidate i of the page exists (a press on it chooses it).
void InitTransAmbigDialog();
bool TransAmbigClickable(int32_t i);

// Round, Round Down, Round Up, Real Part, Imaginary Part and Complex Conjugate reach the
// selection as the command codes kCmdRound to kCmdComplexConjugate.
void DoRoundIt(CommandContext& ctx);
void DoRoundItUp(CommandContext& ctx);
void DoRoundItDown(CommandContext& ctx);
void DoGetRealPart(CommandContext& ctx);
void DoGetImagPart(CommandContext& ctx);
void DoGetComplexConjugate(CommandContext& ctx);
// Inverse: what is selected raised to the power -1. A power whose base is left blank (an empty
// slot, or a new statement where a whole statement was selected) takes the -1 as its exponent
// and keeps the blank base selected for typing.
void DoInverse(CommandContext& ctx);

// Makes (code 1) or unmakes (code 0) each selected statement a definition, recording it in the
// knowledge.
void DoMakeDefinition(CommandContext& ctx);

// Each selected conclusion becomes an assumption (13273 for one that is not a conclusion).
void DoDeContingent(CommandContext& ctx);
// Whatever depends on a selected statement stops depending on it.
void DoDeDependent(CommandContext& ctx);
// The two selected equations of one theory swap their derivations (13277, 13278).
void DoDivertCascade(CommandContext& ctx);
// One diverted statement put back in order: removed when its derivation failed, else re-sized,
// its dependants rescanned and selected. True when it was removed.
bool cleanupdiversion(Notebook& nb, Obj** statement);

// New Rule: a transform rule after each selected row, made from the row's equation when it is
// one, else of two placeholders; with nothing selected one rule of two placeholders. The new
// rule's pattern is selected.
void DoNewRule(CommandContext& ctx);
// Inserts the transform rule pattern -> replacement after row (null: as a new statement with
// nothing selected), journals it and selects its pattern in nb, scrolling view to it. Takes
// both sides.
void dnr(Notebook& nb, oPane* view, Obj** pattern, Obj** replacement, Obj** row);
