// The menu-command switch as a table of data.
#include "app/menu_commands.h"
#include "app/dialog_runner.h"
#include "app/menu_state.h"
#include "app/pref_dialogs.h"
#include "app/animation_commands.h"
#include "app/guided_examples.h"
#include "app/help_pages.h"
#include "app/starter_notebooks.h"
#include "app/web_help.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/number_guess.h"
#include "algebra/simplify.h"
#include "algebra/transform.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/output_streams.h"
#include "editor/enode.h"
#include "editor/eselect.h"
#include "core/not_built.h"
#include "expr/obj.h"
#include "expr/kinds.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "commands/engine_commands.h"
#include "notebook/command_run.h"
#include "notebook/commands.h"
#include "notebook/file_head.h"
#include "notebook/file_view.h"
#include "notebook/infix_text.h"
#include "notebook/manip_replay.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "platform/app_hooks.h"
#include "platform/event_loop.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "typeset/prefs.h"

namespace {

using A = oMenuAction;

oMenuEntry codes(int16_t menu, int16_t item, int32_t c1, int32_t c2 = 0, int32_t c3 = 0) {
  return {menu, item, A::Codes, nullptr, c1, c2, c3, nullptr};
}
oMenuEntry call(int16_t menu, int16_t item, const char* name, int32_t a = 0, int32_t b = 0,
                int32_t c = 0, const char* text = nullptr) {
  return {menu, item, A::Call, name, a, b, c, text};
}
oMenuEntry toggle(int16_t menu, int16_t item, const char* name, const char* then = nullptr) {
  return {menu, item, then ? A::ToggleThen : A::Toggle, name, 0, 0, 0, then};
}
oMenuEntry surf(int16_t menu, int16_t item, const char* topic) {
  return call(menu, item, "oSurfQuantora", 0, 0, 0, topic);
}

std::vector<oMenuEntry> buildTable() {
  std::vector<oMenuEntry> t = {
      call(128, 1, "oDoAboutDialog"),
      // Documents.
      codes(129, 1, kCmdNewFromStarter), codes(129, 3, kCmdNewNotebook), codes(129, 4, kCmdOpen),
      codes(129, 5, kCmdClose), codes(129, 7, kCmdSave), codes(129, 8, kCmdSaveAs),
      call(129, 9, "DoAutoSave"), codes(129, 10, kCmdRevertToSaved), call(129, 12, "DoPageSetup"),
      codes(129, 13, kCmdPrint), call(129, 14, "DoPrintPrefsDialog"),
      codes(129, 16, kCmdQuit),
      // Editing.
      codes(130, 1, kCmdUndo), codes(130, 3, kCmdCut), codes(130, 4, kCmdCopy),
      codes(130, 5, kCmdCopyAsPicture), codes(130, 6, kCmdCopyAsExpression), codes(130, 7, kCmdPaste),
      codes(130, 9, kCmdClear), codes(130, 11, kCmdFontSizeStyle), call(130, 20, "DoEditStarters"),
      codes(131, 1, kCmdCopyAsPlainText), codes(131, 2, kCmdCopyAsTypedMath), codes(131, 4, kCmdCopyAsWebPageText),
      codes(131, 5, kCmdCopyAsImage),
      call(132, 1, "SetComStyle", 3), call(132, 3, "SetComStyle", 4),
      call(132, 4, "SetComStyle", 5), call(132, 5, "SetComStyle", 12),
      codes(135, 1, kCmdIndentLeft), codes(135, 2, kCmdIndentRight), codes(135, 3, kCmdExpandSelection),
      codes(135, 5, kCmdCollapseSelection), call(135, 4, "DoCollapseAll", 0), call(135, 6, "DoCollapseAll", 1),
      codes(136, 1, kCmdSelectIn), codes(136, 2, kCmdSelectOut), codes(136, 3, kCmdSelectFirst),
      codes(136, 4, kCmdSelectNext), codes(136, 5, kCmdSelectAllWithin), codes(136, 6, kCmdSelectStatement),
      codes(136, 7, kCmdSelectEveryStatement),
      toggle(137, 1, "Fortranish"), call(137, 2, "DoEnterKeyPrefs"),
      toggle(137, 3, "CopyDisplayedDigits"), toggle(137, 4, "UseSymbolFont"),
      // Notebook.
      codes(138, 1, kCmdClarify), call(138, 7, "DoNotebookFontPrefs"),
      call(138, 8, "DoCommentsDialog"), call(138, 10, "DoShowSteps"),
      call(138, 11, "FlipRulerMode"), codes(138, 14, kCmdGetInfo), call(138, 15, "DoNotebookInfo"),
      call(138, 16, "DoSaveAsHTML"),
      {140, 1, A::Palette, "SetActivePalette", 1, 0, 0, nullptr},
      {140, 2, A::Palette, "SetActivePalette", 2, 0, 0, nullptr},
      {140, 4, A::Palette, "SetActivePalette", 3, 0, 0, nullptr},
      {140, 5, A::Palette, "SetActivePalette", 4, 0, 0, nullptr},
      call(142, 1, "DoShowIcons", 3), call(142, 2, "DoShowIcons", 4),
      call(142, 3, "DoShowIcons", 2), call(142, 4, "DoShowIcons", 0),
      // Math input.
      codes(145, 1, kCmdNewMathStatement), codes(145, 2, kCmdNewTextComment), codes(145, 4, kCmdNewVariable),
      codes(145, 5, kCmdNewIndependentVariable), codes(145, 6, kCmdNewRule), codes(145, 7, kCmdNewCase),
      call(145, 9, "DoNewPageBreak"),
      codes(146, 1, kCmdAddOperator), codes(146, 2, kCmdSubtract), codes(146, 3, kCmdMultiplyOperator),
      codes(146, 4, kCmdDivideOperator), codes(146, 6, kCmdNegate), codes(146, 8, kCmdGreaterOperator),
      codes(146, 9, kCmdGreaterOrEqual), codes(146, 10, kCmdLessOperator), codes(146, 11, kCmdLessOrEqual),
      codes(146, 13, kCmdEqualsOperator), codes(146, 14, kCmdNotEqual), codes(146, 16, kCmdFactorialOperator),
      codes(150, 11, kCmdSpecialCharacter1), codes(150, 12, SymbolCode(0xC2)), codes(150, 13, SymbolCode(0xC1)),
      codes(150, 14, SymbolCode(0xC3)), codes(150, 16, SymbolCode('#')), codes(150, 17, kCmdSpecialCharacter2),
      codes(150, 18, kCmdSpecialCharacter3), codes(150, 19, kCmdSpecialCharacter4), codes(150, 20, SymbolCode('%')),
      codes(152, 1, kCmdMarkHat), codes(152, 2, kCmdMarkBar), codes(152, 3, kCmdMarkVectorArrow),
      codes(152, 5, kCmdMarkDot), codes(152, 6, kCmdMarkDoubleDot), codes(152, 7, kCmdMarkTripleDot),
      codes(152, 9, kCmdMarkTilde), codes(152, 10, kCmdMarkPrime), codes(152, 11, kCmdMarkDoublePrime),
      codes(152, 13, kCmdMarkUnderline), codes(152, 14, kCmdMarkLeftRightArrow), codes(152, 16, kCmdNoMark),
      codes(153, 1, kCmdSubscript), codes(153, 2, kCmdPower),
      codes(154, 1, kCmdSquareRoot), codes(154, 2, kCmdRoot), codes(154, 4, kCmdPower, kCmdDivideOperator),
      codes(155, 1, kCmdLimit), codes(155, 3, kCmdLimitFromAbove), codes(155, 4, kCmdLimitFromBelow),
      codes(156, 1, kCmdDerivative), codes(156, 2, 0x0064, 0x0020), codes(156, 3, kCmdPartialDerivative),
      codes(157, 1, kCmdIntegral), codes(157, 2, kCmdDefiniteIntegral), codes(157, 4, kCmdDefiniteIntegral, kCmdDefiniteIntegral),
      codes(157, 5, kCmdDefiniteIntegral, kCmdDefiniteIntegral, kCmdDefiniteIntegral), codes(157, 7, kCmdEvaluateAt),
      codes(158, 20, kCmdNewRowOrField), codes(158, 21, kCmdNewColumn),
      codes(159, 1, kCmdPiecewise), codes(159, 3, kCmdSum), codes(159, 4, kCmdProduct),
      codes(159, 6, kCmdDotProduct), codes(159, 7, kCmdCrossProduct), codes(159, 9, kCmdTranspose),
      call(159, 10, "DoInverse"), codes(159, 11, kCmdAbsoluteValue),
      codes(160, 1, kCmdPowerOfPower), codes(160, 4, kCmdIntegralTemplate2), codes(160, 5, kCmdIntegralTemplate3),
      codes(160, 6, kCmdEvaluationTemplate),
      codes(161, 1, kCmdParentheses), codes(161, 2, kCmdSquareBrackets), codes(161, 3, kCmdBraces),
      codes(161, 5, kCmdAbsoluteValue), codes(161, 6, kCmdNorm), codes(161, 7, kCmdFloor),
      codes(161, 8, kCmdCeiling),
      // Manipulation.
      codes(162, 1, kCmdClarify), codes(162, 2, kCmdToggleAutoSimplify), codes(162, 3, kCmdToggleAutoCasing),
      call(162, 20, "DoNumSolve"),
      codes(163, 1, kCmdMakeDefinition), call(163, 2, "DoMakeDefinition", 0),
      toggle(163, 3, "DigUpVarKnowledge"),
      call(164, 1, "DoFactor"), call(164, 2, "DoFactorNice"), call(164, 3, "DoFactorOverReal"),
      call(164, 4, "DoFactorSelect"),
      call(165, 1, "DoNewTable"), call(165, 3, "DoODE"), call(165, 4, "DoFFT"),
      call(165, 5, "DoInverseFFT"), call(165, 7, "DoRowEchelon"),
      call(166, 1, "DoRoundIt"), call(166, 2, "DoRoundItDown"), call(166, 3, "DoRoundItUp"),
      call(166, 5, "DoFactorPairs"), call(166, 7, "DoReduceRoot"),
      call(166, 8, "DoRationalizeDenominator"), call(166, 10, "DoGetRealPart"),
      call(166, 11, "DoGetImagPart"), call(166, 12, "DoGetComplexConjugate"),
      call(167, 1, "DoCompleteSquare"),
      call(168, 1, "DoSolveByFactoring"), call(168, 2, "DoSolveByNewton"),
      call(168, 3, "DoFindRoot"),
      call(169, 1, "DoTaylor"), call(169, 2, "DoIntegrateByParts"),
      call(169, 3, "DoIntegrateByUSub"), call(169, 5, "DoLimitViaFactor"),
      call(169, 6, "DoLimitViaLHopital"),
      call(170, 1, "DoGraph2DIntersection"), call(170, 2, "DoGraph1DInequality"),
      call(170, 4, "DoGraph2DInequality"), call(170, 5, "DoGraphDouble2DInequality"),
      call(171, 1, "DoUnionList"), call(171, 2, "DoIntersectList"),
      call(171, 3, "DoXGivenYList"), call(171, 4, "DoJoinList"), call(171, 5, "DoFlattenList"),
      call(171, 6, "DoSelectInList"), call(171, 7, "DoSortList"),
      call(171, 8, "DoConvertTableToList"),
      toggle(172, 1, "AutoUpdate"), codes(172, 2, kCmdReDeriveMarked),
      toggle(172, 3, "ReDerive", "DoReManipulateAll"), call(172, 4, "DoDeContingent"),
      call(172, 5, "DoDeDependent"), call(172, 6, "DoDivertCascade"),
      codes(173, 1, kCmdToggleAutoSimplify), codes(173, 2, kCmdToggleAutoCasing), toggle(173, 3, "Sizing"),
      call(173, 5, "DoArbConDlg"), call(173, 6, "DoNumIntPrefs"),
      // Graphs.
      codes(174, 5, kCmdAnimate), codes(174, 6, kCmdStopAnimation),
      toggle(175, 29, "DefaultGraphVars"), toggle(176, 23, "DefaultGraphVars"),
      call(178, 1, "DoSaveAnimation", 2), call(178, 2, "DoSaveAnimation", 1),
      call(178, 3, "DoSaveAnimation", 3),
      call(179, 1, "GenerateEPSPICT", 'E'), call(179, 2, "GenerateEPSPICT", 'A'),
      call(179, 4, "GenerateEPSPICT", 'P'), call(179, 3, "DoGenerateVRML"),
      codes(180, 1, kCmdRedrawAllGraphs), toggle(180, 2, "GraphRedraw"), call(180, 3, "DoNewGraphPrefs"),
      call(180, 4, "DoGraphSavingPrefs"), call(180, 5, "DoGraphDialog"),
      // Learning and help.
      call(181, 1, "DoDownloadStarters"),
      call(189, 1, "DoCustomizeNewNotebook"), call(189, 2, "DoCustomizeStarterLibrary"),
      call(189, 4, "DoSecretKeystrokes"), call(189, 5, "DoTypingFunctionNames"),
      call(189, 6, "DoContextualMenus"), call(189, 8, "DoBuildPaletteLegend"),
      call(189, 9, "DoComputePaletteLegend"), call(189, 10, "DoGraphPaletteLegend"),
      call(189, 11, "DoOtherPaletteLegend"),
      surf(190, 1, "support"), surf(190, 2, "userslib"), surf(190, 3, "training"),
      surf(190, 4, "faq"), surf(191, 1, "teacher"), surf(191, 2, "students"),
      surf(191, 3, "gallery"), surf(191, 4, "quicktour"), surf(191, 6, "download"),
      surf(-16490, 1, "userslib"), surf(-16490, 3, "checkupdate"),
      call(-16490, 5, "DoAboutFolioset"),
  };
  // Comment colours: the same items in menus 133 (text) and 134 (background).
  const int32_t colours[][4] = {
      {1, 255, 255, 255}, {2, 182, 182, 182}, {3, 73, 73, 73}, {4, 0, 0, 0},
      {6, 255, 0, 0},     {7, 255, 109, 0},   {8, 255, 255, 0}, {9, 0, 255, 0},
      {10, 0, 128, 0},    {11, 0, 255, 255},  {12, 0, 0, 255},  {13, 145, 0, 255},
      {14, 255, 0, 255},  {16, 255, 182, 36}, {17, 109, 36, 0},
  };
  for (const auto& c : colours) {
    const auto item = static_cast<int16_t>(c[0]);
    t.push_back(call(133, item, "SetComColor", c[1], c[2], c[3]));
    t.push_back(call(134, item, "SetComBGColor", c[1], c[2], c[3]));
  }
  t.push_back(call(133, 19, "SetOtherComColor"));
  t.push_back(call(134, 19, "SetOtherComBGColor"));
  const int32_t digits[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 15};
  for (int16_t i = 0; i < 10; ++i) t.push_back(call(141, i + 1, "DoSetPrecision", digits[i]));
  // Graph primitives: items 1, 2, 4 to 8, 10 to 12 send 0x7701 to 0x770A.
  const int16_t primitives[] = {1, 2, 4, 5, 6, 7, 8, 10, 11, 12};
  for (int16_t i = 0; i < 10; ++i) t.push_back(codes(147, primitives[i], GraphPrimitiveCode(1) + i));
  // Greek letters of the symbol font, in item order.
  const char lower[] = "abgdezhqklmnxprstvfcyw";
  for (int16_t i = 0; i < 22; ++i) t.push_back(codes(148, i + 1, SymbolCode(0x00) | lower[i]));
  const int32_t upper[] = {SymbolCode('G'), SymbolCode('D'), SymbolCode('Q'), SymbolCode('L'), SymbolCode('X'), SymbolCode('P'),
                           SymbolCode('S'), SymbolCode(0xA1), SymbolCode('F'), SymbolCode('Y'), SymbolCode('W')};
  for (int16_t i = 0; i < 11; ++i) t.push_back(codes(149, i + 1, upper[i]));
  const int16_t symbolItems[] = {1, 2, 3, 4, 5, 6, 8, 9, 10};
  const int32_t symbolCodes[] = {SymbolCode(0xB0), SymbolCode(0xA6), SymbolCode(0xD1), SymbolCode(0xA2), SymbolCode(0xA5),
                                 SymbolCode(0xD0), SymbolCode(0xC0), SymbolCode(0xE1), SymbolCode(0xF1)};
  for (int i = 0; i < 9; ++i) t.push_back(codes(150, symbolItems[i], symbolCodes[i]));
  // Wildcard letters a to z.
  const int16_t wildItems[] = {2,  3,  4,  5,  6,  7,  8,  9,  12, 13, 14, 15, 16,
                               17, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32, 33};
  for (int16_t i = 0; i < 26; ++i) t.push_back(codes(151, wildItems[i], WildcardCode('a') + i));
  // Matrices r x c: 1 x 2 to 1 x 4, then 2 to 4 rows of 1 to 4 columns.
  const int16_t matrixItems[] = {1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18};
  for (int16_t i = 0; i < 15; ++i) {
    const int32_t r = i < 3 ? 1 : 2 + (i - 3) / 4, c = i < 3 ? i + 2 : 1 + (i - 3) % 4;
    t.push_back(codes(158, matrixItems[i], kCodesMatrix | r << 4 | c));
  }
  const char* transforms[] = {"DoCalculate", "DoSimplify", "DoSuperExpand", "DoCollect",
                              "DoFactor",    "DoIsolate",  "DoApply",       "DoTransform",
                              "DoUnCalculate", "DoExpand", "DoCommute",     "DoSubstitute",
                              "DoMoveOver"};
  for (int16_t i = 0; i < 13; ++i) t.push_back(call(162, 6 + i, transforms[i]));
  // New graphs: DoNewGraphStuff(2, kind); graph parts: DoNewGraphStuff(part, 0).
  const int32_t graphs2D[][2] = {{1, 0x81},   {2, 0xA1},   {4, 0x282},  {5, 0x183},
                                 {6, 0x384},  {8, 0x485},  {9, 0x4A5},  {11, 0xB4},
                                 {12, 0x15},  {13, 0x16},  {15, 0xB1},  {16, 0x9C}};
  for (const auto& g : graphs2D) t.push_back(call(175, static_cast<int16_t>(g[0]), "DoNewGraphStuff", 2, g[1]));
  const int32_t graphs3D[][2] = {{1, 0xD9}, {3, 0x45A}, {4, 0x45B}, {6, 0xF2},
                                 {7, 0xF3}, {8, 0x72},  {10, 0xC4}};
  for (const auto& g : graphs3D) t.push_back(call(176, static_cast<int16_t>(g[0]), "DoNewGraphStuff", 2, g[1]));
  const int32_t graphsMore[][2] = {{1, 0xA1},  {3, 0x2A2}, {4, 0x1A3},
                                   {5, 0x3A4}, {6, 0x4A5}, {8, 0xE6}};
  for (const auto& g : graphsMore) t.push_back(call(177, static_cast<int16_t>(g[0]), "DoNewGraphStuff", 2, g[1]));
  const int32_t parts[] = {3, 4, 5, 95, 6, 9, 7, 8, 10};
  const int16_t parts175[] = {18, 19, 20, 21, 22, 23, 25, 26, 27};
  const int16_t parts176[] = {12, 13, 14, 15, 16, 17, 19, 20, 21};
  for (int i = 0; i < 9; ++i) {
    t.push_back(call(175, parts175[i], "DoNewGraphStuff", parts[i], 0));
    t.push_back(call(176, parts176[i], "DoNewGraphStuff", parts[i], 0));
  }
  // Guided examples A to G.
  static const char* const examples[] = {
      "DoExampleA1", "DoExampleA2", "DoExampleA3", "DoExampleA4", "DoExampleB1", "DoExampleB2",
      "DoExampleB3", "DoExampleC1", "DoExampleC2", "DoExampleC3", "DoExampleD1", "DoExampleD2",
      "DoExampleD3", "DoExampleE1", "DoExampleE2", "DoExampleE3", "DoExampleF1", "DoExampleF2",
      "DoExampleF3", "DoExampleF4", "DoExampleG1", "DoExampleG2", "DoExampleG3", "DoExampleG4",
      "DoExampleG5"};
  const int32_t perMenu[] = {4, 3, 3, 3, 3, 4, 5};
  int32_t k = 0;
  for (int16_t m = 0; m < 7; ++m)
    for (int16_t i = 1; i <= perMenu[m]; ++i) t.push_back(call(182 + m, i, examples[k++]));
  return t;
}

void sendCode(int32_t code) {
  if (code) RunCommand("tUserCommand", code);
}

// Runs the named command's function from here, in the bracket the registry puts around every
// command: the menus sit above the commands they run, so the call goes down to the command
// instead of through the registry's layer and back up. A name without a function goes to the
// registry, which says that it is not available or raises 13134.
int32_t callCommandIn(CommandContext& ctx, const char* name) {
  if (CommandPointer plain = FindCommandPointer(name)) {
    CommandRun run(name, ctx);
    plain(ctx);
    return run.Finish(0);
  }
  const CommandFunction* f = FindCommand(name);
  if (f == nullptr) return RunCommand(name, ctx);
  CommandRun run(name, ctx);
  return run.Finish((*f)(ctx));
}

// nb and view: those the choice works on (see genMenu).
void runEntry(const oMenuEntry& e, Notebook* nb, oPane* view) {
  switch (e.action) {
    case A::Codes:
      sendCode(e.a);
      sendCode(e.b);
      sendCode(e.c);
      break;
    case A::Call: {
      CommandContext ctx{nb, view, CommandCall{e.a, e.b, e.c, e.text}, e.menu, e.item};
      callCommandIn(ctx, e.name);
      break;
    }
    case A::Toggle:
    case A::ToggleThen: {
      uint8_t* sw = oPrefSwitch(e.name);
      if (!sw) return;  // no active notebook
      *sw = *sw ? 0 : 1;
      RunCommand("PrefsChanged", 0);
      if (e.action == A::ToggleThen && *sw) RunCommand(e.text, 0);
      break;
    }
    case A::Palette:
      if (WorkingPrefs()) RunCommand(e.name, CommandCall{e.a, e.b, e.c, e.text});  // a notebook is active
      break;
  }
}

}  // namespace

uint8_t* oPrefSwitch(const char* name) {
  if (!WorkingPrefs()) return nullptr;
  // The menus' names of the switches and the bytes of the preferences they toggle.
  static const struct {
    const char* name;
    uint8_t Prefs::*field;
  } switches[] = {
      {"Fortranish", &Prefs::fortranish},       {"CopyDisplayedDigits", &Prefs::textCopySwitch},
      {"UseSymbolFont", &Prefs::symbolFontSwitch}, {"DigUpVarKnowledge", &Prefs::knowledgeSwitch},
      {"AutoUpdate", &Prefs::liveUpdate},       {"ReDerive", &Prefs::reManipulate},
      {"Sizing", &Prefs::autoCollapse},         {"DefaultGraphVars", &Prefs::graphMenuSwitch},
      {"GraphRedraw", &Prefs::manualRedraw},
  };
  for (const auto& s : switches)
    if (std::strcmp(s.name, name) == 0) return &(WorkingPrefs()->*s.field);
  return nullptr;
}

void RegisterAppCommands() {
  RegisterCommand("tUserCommand", [](CommandContext& ctx) {
    const int32_t code = ctx.code();
    tUserCommand(static_cast<uint16_t>(code), 0);
    return 0;
  });
  RegisterPlainCommand("oDoAboutDialog", oDoAboutDialog);
  RegisterCommand("PrefsChanged", [](CommandContext& ctx) {
    if (ctx.notebook) PrefsChanged(ctx.nb(), ctx.view);
  });
  RegisterCommand("DoAutoSave", DoAutoSave);
  RegisterCommand("DoRoundIt", DoRoundIt);
  RegisterCommand("DoRoundItDown", DoRoundItDown);
  RegisterCommand("DoRoundItUp", DoRoundItUp);
  RegisterCommand("DoGetRealPart", DoGetRealPart);
  RegisterCommand("DoInverse", DoInverse);
  RegisterCommand("DoGetImagPart", DoGetImagPart);
  RegisterCommand("DoGetComplexConjugate", DoGetComplexConjugate);
  RegisterCommand("DoDeContingent", DoDeContingent);
  RegisterCommand("DoDeDependent", DoDeDependent);
  RegisterCommand("DoDivertCascade", DoDivertCascade);
  RegisterPrefDialogCommands();
  RegisterAnimationCommands();
  RegisterWebHelpCommands();
  RegisterHelpCommands();
  RegisterExampleCommands();
  InstallStarterNotebooks();
  SetCommandTitleLookup([](const char* name) { return MenuTitleOfCommand(name); });
}

namespace {

// The menu entry genMenu is running, so that a message about its command names the item chosen
// rather than the first item that runs the same command with other arguments.
const oMenuEntry* gChosenEntry = nullptr;

// The item's text without the ellipsis of an item that opens a dialog.
std::string itemTitle(const oMenuEntry& e) {
  const auto* item = oAppMenus().Item(e.menu, e.item);
  if (!item) return {};
  std::string text = item->text;
  if (!text.empty() && static_cast<uint8_t>(text.back()) == 0xC9) text.pop_back();
  return text;
}

}  // namespace

std::string MenuTitleOfCommand(const char* name) {
  if (gChosenEntry && gChosenEntry->action != A::Codes && std::strcmp(gChosenEntry->name, name) == 0) {
    std::string text = itemTitle(*gChosenEntry);
    if (!text.empty()) return text;
  }
  for (const oMenuEntry& e : oMenuTable()) {
    if (e.action != A::Call || std::strcmp(e.name, name) != 0) continue;
    std::string text = itemTitle(e);
    if (!text.empty()) return text;
  }
  return {};
}

const std::vector<oMenuEntry>& oMenuTable() {
  static const std::vector<oMenuEntry> table = buildTable();
  return table;
}

const oMenuEntry* oFindMenuEntry(int16_t menu, int16_t item) {
  for (const oMenuEntry& e : oMenuTable())
    if (e.menu == menu && e.item == item) return &e;
  return nullptr;
}

std::vector<const char*> oEntryCommands(const oMenuEntry& e) {
  switch (e.action) {
    case A::Codes: return {"tUserCommand"};
    case A::Call:
    case A::Palette: return {e.name};
    case A::Toggle: return {"PrefsChanged"};
    case A::ToggleThen: return {"PrefsChanged", e.text};
  }
  return {};
}

bool oEntryNotBuilt(const oMenuEntry& e) {
  switch (e.action) {
    case A::Call:
    case A::Palette: return NotBuiltCommand(e.name) != nullptr;
    case A::Codes:
      for (int32_t code : {e.a, e.b, e.c}) {
        const char* command = code ? CommandOfCode(code) : nullptr;
        if (code && (!command || !NotBuiltCommand(command))) return false;
      }
      return true;
    case A::Toggle:
    case A::ToggleThen: return false;
  }
  return false;
}

void oDisableNotBuiltItems() {
  for (const oMenuEntry& e : oMenuTable())
    if (oEntryNotBuilt(e))
      if (oMenuItem* item = oAppMenus().Item(e.menu, e.item)) item->enabled = false;
}

std::vector<const oMenuEntry*> oUnfilledMenuEntries() {
  std::vector<const oMenuEntry*> out;
  for (const oMenuEntry& e : oMenuTable())
    for (const char* name : oEntryCommands(e))
      if (!CommandRegistered(name)) {
        out.push_back(&e);
        break;
      }
  return out;
}

namespace {

// Items that act only on the notebook in front and its selection, and can find nothing there to
// act on (nothing to collapse, no name to mark, no row to add): chosen then, they say why nothing
// changed instead of leaving the user to guess. The messages name the item. (Select In, First,
// Next, All Within and Statement, Expand and Collapse Selection are disabled instead when the
// selection cannot move or open: see the menus' enabling.)
struct QuietItem {
  int16_t menu, first, last;
  int16_t message;
  bool inCommentOnly = false;  // elsewhere the item is disabled when it cannot act
};
constexpr int16_t kInfoSelectionStays = 13348, kInfoClarifiedNothing = 13351,
                  kInfoMarkNeedsName = 13352, kInfoNoParentheses = 13353, kInfoNoRowHere = 13354,
                  kInfoCannotIndent = 13355, kInfoStyleStands = 13356;
constexpr QuietItem kQuietItems[] = {
    {138, 1, 1, kInfoClarifiedNothing}, {162, 1, 1, kInfoClarifiedNothing},
    {152, 1, 16, kInfoMarkNeedsName},   {158, 20, 20, kInfoNoRowHere},
    {161, 1, 1, kInfoNoParentheses},    {136, 7, 7, kInfoSelectionStays},
    {135, 1, 2, kInfoCannotIndent},     {132, 1, 5, kInfoStyleStands},
    {133, 1, 17, kInfoStyleStands},
    // Inside a comment being edited, the selection moves of its math go by the comment's editor.
    {136, 1, 1, kInfoSelectionStays, true}, {136, 3, 3, kInfoSelectionStays, true},
    {136, 5, 5, kInfoSelectionStays, true},
};

const QuietItem* quietItem(int16_t menu, int16_t item, const Notebook* nb) {
  for (const QuietItem& q : kQuietItems)
    if (q.menu == menu && item >= q.first && item <= q.last && (!q.inCommentOnly || (nb && nb->editedComment)))
      return &q;
  return nullptr;
}

std::string pointerText(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

std::string NotebookSelectionState(const Notebook* nb) {
  if (!nb) return {};
  std::string out;
  // A collapsed part of an expression is drawn as dots, and the file does not keep it.
  for (int32_t i = 0; i < kSelPairs && nb->sel[i].obj; ++i)
    out += " " + pointerText(nb->sel[i].obj) + ":" + std::to_string(nb->sel[i].where) +
           (((*nb->sel[i].obj)->flags & kFlagCollapsed) ? "c" : "");
  // The comment being edited: its own selection, and the style and colour that text typed next
  // takes (a style chosen with only a caret shows there).
  if (nb->editedComment) {
    out += "\n" + pointerText(nb->editedComment) + " ";
    for (const esel* e = eTheSelection; e && e->node; ++e)
      out += pointerText(e->node) + ":" + std::to_string(e->from) + "-" + std::to_string(e->to) + "," +
             std::to_string(e->from2) + "-" + std::to_string(e->to2) + " ";
    if (const ExprContext* c = TheExprContext) {
      const tsts& t = c->defaultStyle;
      out += std::string(t.family, strnlen(t.family, sizeof t.family)) + "/" + std::to_string(t.size);
      for (int32_t v : {int32_t{t.bold}, int32_t{t.italic}, int32_t{t.underline}, int32_t{t.outline},
                        int32_t{t.shadow}, int32_t{t.condense}, int32_t{t.extend}, static_cast<int32_t>(t.attributes),
                        int32_t{t.styleLetter}, int32_t{t.abstractStyle}, c->colorOverride})
        out += "/" + std::to_string(v);
    }
  }
  return out;
}

std::string NotebookChangeState(Notebook* nb) {
  if (!nb) return {};
  oOStringStream out;
  const int16_t code = oCatchError([&] {
    oWorkingNotebook working(nb, nb->viewCount > 0 ? nb->views[0] : nullptr);
    NotebookWriter writer(&out);
    WriteOutFile(writer, nullptr, nb);
  });
  if (code) out.text = "error " + std::to_string(code);
  return out.text + NotebookSelectionState(nb);
}

namespace {

// The statements the selection is in, with the statements indented below them (a comment style
// goes on those too), as their records are written, their outline levels and marks, and how many
// statements their theories hold: what an item that acts on the selection can change, read in
// time proportional to those statements, not to the notebook.
std::string SelectedStatementsText(Notebook* nb) {
  std::string text;
  const int16_t code = oCatchError([&] {
    oWorkingNotebook working(nb, nb->viewCount > 0 ? nb->views[0] : nullptr);
    std::vector<Obj**> done;
    for (int32_t k = 0; k < kSelPairs && nb->sel[k].obj; ++k) {
      Obj** s = IsProp(nb->sel[k].obj) ? nb->sel[k].obj : GetObjProp(nb->sel[k].obj);
      Obj** theory = s ? (*s)->parent : nullptr;
      if (!theory || std::find(done.begin(), done.end(), s) != done.end()) continue;
      done.push_back(s);
      NotebookWriter out;
      for (int32_t i = (*s)->index, end = PropAndKids(theory, (*s)->index); i < end; ++i) {
        Obj** statement = SubObj(theory, i);
        if (!statement) continue;
        // Its level and what is shown of it; the flags that only say what is drawn or sized
        // already are no change.
        out.putF("%d %d ", (*statement)->level, (*statement)->flags & (kFlagCollapsed | kFlagLocked | kFlagHidden));
        PutObj(out, statement, 0);
        out.putChar('\n');
      }
      text += std::to_string((*theory)->count) + "\n" + out.TakeText();
    }
  });
  if (code) {
    oDropError();
    text = "error " + std::to_string(code);
  }
  return text;
}

// What a command that acts on the selection reports of its changes, read without writing the
// notebook: the selected statements as above, the selection with its collapse marks and the
// edited comment, and Apply mode. Clarify, which works on the whole notebook, is told by the
// changes it reports (ChangeNotebook counts each) instead of by the statements it redraws.
std::string NotebookChangeMarks(Notebook* nb, bool wholeNotebook) {
  std::string marks = std::to_string(nb->apply.mode) + NotebookSelectionState(nb);
  if (wholeNotebook) return marks + "," + std::to_string(nb->userActions) + "," + std::to_string(nb->changed);
  return marks + "\n" + SelectedStatementsText(nb);
}

}  // namespace

void genMenu(int16_t menu, int16_t item) {
  // The command works on the notebook of the window the choice was made in (a script's menu
  // line, a key equivalent or the window's menu bar); chosen from any other window (the palette,
  // the start window), on the front document window's.
  FileView* view = ViewOfHostWindow(mTheEvent.window);
  std::optional<oWorkingNotebook> working;
  if (view)
    working.emplace(view->notebook, view);
  else if (Session.ActiveNotebook)
    working.emplace(Session.ActiveNotebook, Session.ActiveView);
  const oMenuEntry* entry = oFindMenuEntry(menu, item);
  Notebook* nb = view ? view->notebook : Session.ActiveNotebook;
  oPane* const commandView = view ? view : nb ? Session.ActiveView : nullptr;
  const QuietItem* quiet = entry ? quietItem(menu, item, nb) : nullptr;
  std::string before;
  int32_t alerts = 0;
  const int32_t dialogs = oDialogsRun();
  std::function<int16_t(int16_t, int16_t, const char*)> shownAlert;
  if (quiet && nb) {
    before = NotebookChangeMarks(nb, quiet->message == kInfoClarifiedNothing);
    // What the command says itself (an error, a note) is its answer.
    shownAlert = oEffects().alert;
    oEffects().alert = [&alerts, shownAlert](int16_t id, int16_t c, const char* text) -> int16_t {
      ++alerts;
      return shownAlert ? shownAlert(id, c, text) : int16_t{1};
    };
  }
  const int16_t code = oCatchError([&] {
    mDoAdHocMenu(menu, item);
    if (entry) {
      struct Chosen {
        explicit Chosen(const oMenuEntry* e) { gChosenEntry = e; }
        ~Chosen() { gChosenEntry = nullptr; }
      } chosen(entry);
      runEntry(*entry, nb, commandView);
    }
  });
  if (quiet && nb) {
    oEffects().alert = shownAlert;
    bool open = false;
    for (Notebook* n = Session.NotebookList; n; n = n->next) open = open || n == nb;
    // Clarify draws every graph anew from its statements: with a graph, it did something to see.
    const bool redrewGraphs = quiet->message == kInfoClarifiedNothing && open && HasGraph(nb->mainTheory, false);
    if (code == 0 && alerts == 0 && oDialogsRun() == dialogs && open && !redrewGraphs &&
        NotebookChangeMarks(nb, quiet->message == kInfoClarifiedNothing) == before)
      oCatchError([&] { oInfoDialogNaming(quiet->message, itemTitle(*entry)); });
  }
  mHiliteMenu(0);
  if (code) oError(code);
}
