// The hook tables' slots by name. Each table's list is checked against the table's size, so a
// slot added to a table without a line here stops the build.
#include "app/hook_slots.h"

#include "algebra/algebra_hooks.h"
#include "algebra/knowledge_effects.h"
#include "algebra/rule_hooks.h"
#include "core/effects.h"
#include "core/picture_records.h"
#include "editor/cat_description.h"
#include "editor/echar.h"
#include "editor/enode.h"
#include "expr/handlers.h"
#include "expr/knowledge_hooks.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "notebook/click.h"
#include "commands/clipboard_commands.h"
#include "notebook/comment_editing.h"
#include "notebook/dialog_seams.h"
#include "formats/expr_encoding.h"
#include "formats/text_generation.h"
#include "formats/web_page.h"
#include "notebook/file_view.h"
#include "commands/find_root_commands.h"
#include "commands/num_solve_commands.h"
#include "commands/table_commands.h"
#include "notebook/key_edit.h"
#include "notebook/manip_replay.h"
#include "notebook/notebook_hooks.h"
#include "numeric/calculate.h"
#include "output/save_animation.h"
#include "platform/app_hooks.h"
#include "platform/graphics.h"
#include "platform/widget.h"
#include "platform/window.h"
#include "typeset/font_table.h"
#include "typeset/statement_hooks.h"
#include "typeset/typeset_hooks.h"

// Takes a snapshot of which hooks are filled. Each AddHookSlots call reads one table through its
// accessor, turns the listed slots into records of name, filled and optional, and appends them to
// a single vector, so the result follows the order of the calls. No hook is called; a slot is only
// tested for being empty. The flags are copied, so a hook installed after the call shows up only
// when the list is built again. A caller looking for missing wiring must therefore run after the
// installers, such as InstallHostServices, and must pass over empty entries marked optional.
std::vector<oHookSlot> HookSlots() {
  std::vector<oHookSlot> out;
  // The number of entries is deduced from the braces and multiplied by the slot size at compile
  // time. Where a std::function takes 32 bytes, the 17 entries here demand a table of exactly 544
  // bytes; an eighteenth slot would make it 576 and fail the assertion. Sizes are compared, not
  // names, so a slot listed twice could hide one left out: list each slot exactly once. HOOK_SLOT
  // builds the name from the source text, giving "oApp.genMenu", so renaming an accessor or a slot
  // also changes the reported name.
  AddHookSlots<oAppHooks, kHookFunction>(out, {
      HOOK_SLOT(oApp, genMenu), HOOK_SLOT(oApp, showSplash), HOOK_SLOT(oApp, disposeSplash), HOOK_SLOT(oApp, doAboutDialog),
      HOOK_SLOT(oApp, initEngine), HOOK_SLOT(oApp, freeEngine), HOOK_SLOT(oApp, initMenus), HOOK_SLOT(oApp, initDialogs), HOOK_SLOT(oApp, start),
      HOOK_SLOT(oApp, end), HOOK_SLOT(oApp, doQuit), HOOK_SLOT(oApp, openFile), HOOK_SLOT(oApp, printFile),
      HOOK_SLOT(oApp, snoopMouse), HOOK_SLOT(oApp, snoopKeystrokes), HOOK_SLOT(oApp, writeRecoveryCopies),
      HOOK_SLOT(oApp, adjustMenus)});
  // Appends the dialog tables' 15 entries to the same vector at this point, so they take indexes
  // 17 to 31, after the application's 17 and before the window hooks.
  AddDialogHookSlots(out);
  AddHookSlots<oWindowHooks, kHookFunction>(out, {HOOK_SLOT(oWindowing, isHelpOn), HOOK_SLOT(oWindowing, endHelpMode)});
  // HOOK_OVERRIDE sets the optional flag, so an empty oTracking.breath is a normal state, while an
  // empty oTracking.overCursor means missing wiring. The flag belongs to this entry and not to the
  // slot's name: oGraphics.breath and oEffects.breath below are separate slots and are not
  // optional.
  AddHookSlots<oTrackHooks, kHookFunction>(out, {HOOK_OVERRIDE(oTracking, breath), HOOK_SLOT(oTracking, overCursor)});
  // InstallHostServices fills invalidatePixMaps, so a list built before it runs can show that slot
  // empty. monitorId may stay empty.
  AddHookSlots<oGraphicsHooks, kHookFunction>(out, {
      HOOK_SLOT(oGraphics, invalidatePixMaps), HOOK_SLOT(oGraphics, breath), HOOK_OVERRIDE(oGraphics, monitorId)});
  AddHookSlots<oEffectHooks, kHookFunction>(out, {
      HOOK_SLOT(oEffects, beep), HOOK_SLOT(oEffects, alert), HOOK_SLOT(oEffects, breath), HOOK_SLOT(oEffects, fileChooser),
      HOOK_SLOT(oEffects, openWithDesktop), HOOK_SLOT(oEffects, openURI), HOOK_SLOT(oEffects, now),
      HOOK_SLOT(oEffects, noteRecentFile), HOOK_SLOT(oEffects, launchWaiting)});
  // The third template argument is worked out from the table's own size: whatever lies beyond nine
  // function slots is counted as extra. The size equation then reduces to the number of entries
  // being nine, whatever the size of the struct. The 9 and the list must therefore be changed
  // together, and a new service slot has to be added to both by hand.
  AddHookSlots<oPictureServices, kHookFunction, sizeof(oPictureServices) - 9 * kHookFunction>(out, {
      HOOK_SLOT(oPictures, getInfo), HOOK_SLOT(oPictures, writeComponents), HOOK_SLOT(oPictures, encodePNG),
      HOOK_SLOT(oPictures, pictHandle), HOOK_SLOT(oPictures, movieHandle), HOOK_SLOT(oPictures, fromPixels16),
      HOOK_SLOT(oPictures, fromPNG), HOOK_SLOT(oPictures, givePNG), HOOK_SLOT(oPictures, dispose)});
  AddHookSlots<oKeyEditHooks, kHookFunction>(out, {
      HOOK_SLOT(KeyEditHooks, NewRow), HOOK_SLOT(KeyEditHooks, NewCol), HOOK_SLOT(KeyEditHooks, DeleteRow),
      HOOK_SLOT(KeyEditHooks, DeleteCol), HOOK_SLOT(KeyEditHooks, GetIndepVariable)});
  // DeDrawAllGraphs also exists in NotebookHooks and DePxCache also in ExprHooks. They are
  // separate members that are filled separately, and only the accessor in front of the dot tells
  // them apart in the list. DeDrawAllComments is filled by InstallHostServices.
  AddHookSlots<oFileViewHooks, kHookFunction>(out, {
      HOOK_SLOT(FileViewHooks, click), HOOK_SLOT(FileViewHooks, rclick), HOOK_SLOT(FileViewHooks, cursor),
      HOOK_SLOT(FileViewHooks, asianKeystroke), HOOK_SLOT(FileViewHooks, NBMenuEnable),
      HOOK_SLOT(FileViewHooks, HilitePageMarkers), HOOK_SLOT(FileViewHooks, InhibitNBDrawing),
      HOOK_SLOT(FileViewHooks, NewNotebookComment), HOOK_SLOT(FileViewHooks, ClosePaletteWindow),
      HOOK_SLOT(FileViewHooks, StarterNotebooks), HOOK_SLOT(FileViewHooks, DeDrawAllGraphs),
      HOOK_SLOT(FileViewHooks, DeDrawAllComments), HOOK_SLOT(FileViewHooks, DePxCache)});
  AddHookSlots<oWebPageHooks, kHookFunction>(out,
                                             {HOOK_SLOT(WebPageHooks, pictures), HOOK_SLOT(WebPageHooks, mathPicture)});
  // The largest table here, with 49 entries. The nine overrides, from HighlightZone to
  // DefaultFont, may stay empty because their callers then do the work themselves. The entries on
  // both sides of them are required, so take care which macro a new line copies: HOOK_OVERRIDE on
  // a required slot would keep its absence from being noticed. oBePatient, oUserAnxious and
  // LanguageCategory are filled by InstallHostServices.
  AddHookSlots<oNotebookHooks, kHookFunction>(out, {
      HOOK_SLOT(NotebookHooks, bgmanips), HOOK_SLOT(NotebookHooks, bggraphs), HOOK_SLOT(NotebookHooks, bgsaving),
      HOOK_SLOT(NotebookHooks, StopMovingGraphs), HOOK_SLOT(NotebookHooks, StartAnimating),
      HOOK_SLOT(NotebookHooks, StartRotating), HOOK_SLOT(NotebookHooks, StopRotating),
      HOOK_SLOT(NotebookHooks, PageBreaksOff),
      HOOK_SLOT(NotebookHooks, ZeroComment), HOOK_SLOT(NotebookHooks, IdleComment),
      HOOK_SLOT(NotebookHooks, IdlePictureEdits), HOOK_SLOT(NotebookHooks, theComment),
      HOOK_SLOT(NotebookHooks, DoCommentUndo), HOOK_SLOT(NotebookHooks, eResetUndo), HOOK_SLOT(NotebookHooks, CheckItem),
      HOOK_SLOT(NotebookHooks, EnableItem), HOOK_SLOT(NotebookHooks, WindowMenuDelete),
      HOOK_SLOT(NotebookHooks, WindowMenuAppend), HOOK_SLOT(NotebookHooks, PaletteShown),
      HOOK_SLOT(NotebookHooks, PalettePane),
      HOOK_SLOT(NotebookHooks, DoShowHidePalette), HOOK_SLOT(NotebookHooks, MakeRoomForPalette),
      HOOK_SLOT(NotebookHooks, OpeningFile), HOOK_SLOT(NotebookHooks, InvalidatePalette),
      HOOK_SLOT(NotebookHooks, DrawToggleModeButtons), HOOK_SLOT(NotebookHooks, DeDrawAllGraphs),
      HOOK_SLOT(NotebookHooks, DeQualifyAllGraphs), HOOK_SLOT(NotebookHooks, FlushPixCaches),
      HOOK_SLOT(NotebookHooks, DoDeclareDialog),
      HOOK_SLOT(NotebookHooks, BigExpandDialog), HOOK_SLOT(NotebookHooks, ClickSel),
      HOOK_SLOT(NotebookHooks, ClickTable), HOOK_SLOT(NotebookHooks, RClickTable), HOOK_SLOT(NotebookHooks, DoName),
      HOOK_SLOT(NotebookHooks, ExtrMatrix),
      HOOK_SLOT(NotebookHooks, InsertMatrix), HOOK_SLOT(NotebookHooks, oBePatient), HOOK_SLOT(NotebookHooks, oUserAnxious),
      HOOK_OVERRIDE(NotebookHooks, HighlightZone), HOOK_OVERRIDE(NotebookHooks, InvertZone), HOOK_OVERRIDE(NotebookHooks, Invalidate),
      HOOK_OVERRIDE(NotebookHooks, SetPanorama), HOOK_OVERRIDE(NotebookHooks, VisibleZone), HOOK_OVERRIDE(NotebookHooks, ScrollContent),
      HOOK_OVERRIDE(NotebookHooks, Focus), HOOK_OVERRIDE(NotebookHooks, SizeMainTheory), HOOK_OVERRIDE(NotebookHooks, DefaultFont),
      HOOK_SLOT(NotebookHooks, LanguageCategory), HOOK_SLOT(NotebookHooks, FontMapping)});
  // None of these 19 entries is an override, so an empty one counts as missing even if the feature
  // behind it is rarely used.
  AddHookSlots<oKnowledgeEffects, kHookFunction>(out, {
      HOOK_SLOT(KnowledgeEffects, AutoDefinitions), HOOK_SLOT(KnowledgeEffects, ReDeriveDependants),
      HOOK_SLOT(KnowledgeEffects, ApplyMode), HOOK_SLOT(KnowledgeEffects, FromKeyboard),
      HOOK_SLOT(KnowledgeEffects, Replaying),
      HOOK_SLOT(KnowledgeEffects, QueueReManipulate), HOOK_SLOT(KnowledgeEffects, DeQueueReManipulate),
      HOOK_SLOT(KnowledgeEffects, ElevateUndo),
      HOOK_SLOT(KnowledgeEffects, LiteDeSize), HOOK_SLOT(KnowledgeEffects, ScrollToSel),
      HOOK_SLOT(KnowledgeEffects, HiliteSel), HOOK_SLOT(KnowledgeEffects, ShowFound),
      HOOK_SLOT(KnowledgeEffects, DeQualifyGraph), HOOK_SLOT(KnowledgeEffects, FixAniParms),
      HOOK_SLOT(KnowledgeEffects, RefreshTable), HOOK_SLOT(KnowledgeEffects, TableOptions),
      HOOK_SLOT(KnowledgeEffects, SetTableOptions), HOOK_SLOT(KnowledgeEffects, GraphAnimated),
      HOOK_SLOT(KnowledgeEffects, GraphContings)});
  AddHookSlots<oAlgebraHooks, kHookFunction>(out, {
      HOOK_SLOT(AlgebraHooks, IsConstant), HOOK_SLOT(AlgebraHooks, GetRangeVar),
      HOOK_SLOT(AlgebraHooks, LookupTransformation), HOOK_SLOT(AlgebraHooks, ProcessWild),
      HOOK_SLOT(AlgebraHooks, WildNary), HOOK_SLOT(AlgebraHooks, sDerivative), HOOK_SLOT(AlgebraHooks, sIntegral),
      HOOK_SLOT(AlgebraHooks, IntegralTable), HOOK_SLOT(AlgebraHooks, IntegralTableLoaded),
      HOOK_SLOT(AlgebraHooks, Expand), HOOK_SLOT(AlgebraHooks, ExpMatrix),
      HOOK_SLOT(AlgebraHooks, Determinant), HOOK_SLOT(AlgebraHooks, VectorNorm),
      HOOK_SLOT(AlgebraHooks, InvertMatrix), HOOK_SLOT(AlgebraHooks, PartialFractions),
      HOOK_SLOT(AlgebraHooks, ExpandIntegrate), HOOK_SLOT(AlgebraHooks, AskConfirmation),
      HOOK_SLOT(AlgebraHooks, GetVarOrder),
      HOOK_SLOT(AlgebraHooks, AutoCasing), HOOK_SLOT(AlgebraHooks, GraphSettingsEqual)});
  AddHookSlots<oRuleHooks, kHookFunction>(out, {
      HOOK_SLOT(RuleHooks, GetStepContingent), HOOK_SLOT(RuleHooks, DoTransformAmbiguityDialog),
      HOOK_SLOT(RuleHooks, DoTransformAmbigShortDialog)});
  // The sizing and drawing slots for pop-ups, tables and comments are separate entries, so a pair
  // that is only half installed shows as one filled and one empty.
  AddHookSlots<oStatementHooks, kHookFunction>(out, {
      HOOK_SLOT(StatementHooks, sizePopup), HOOK_SLOT(StatementHooks, drawPopup), HOOK_SLOT(StatementHooks, cacheUndrawn),
      HOOK_SLOT(StatementHooks, endCacheDrawn),
      HOOK_SLOT(StatementHooks, sizeTable), HOOK_SLOT(StatementHooks, drawTable),
      HOOK_SLOT(StatementHooks, dropTableDrawing), HOOK_SLOT(StatementHooks, sizeComment),
      HOOK_SLOT(StatementHooks, drawComment), HOOK_SLOT(StatementHooks, commentKind),
      HOOK_SLOT(StatementHooks, graphFrameWidth)});
  // The three erase-area slots are listed one by one, so filling newEraseArea without
  // disposeEraseArea is visible in the result.
  AddHookSlots<oTypesetHooks, kHookFunction>(out, {
      HOOK_SLOT(TypesetHooks, createFont), HOOK_SLOT(TypesetHooks, drawFence), HOOK_SLOT(TypesetHooks, activeNotebook),
      HOOK_SLOT(TypesetHooks, activeView), HOOK_SLOT(TypesetHooks, viewCount), HOOK_SLOT(TypesetHooks, invalidateView),
      HOOK_SLOT(TypesetHooks, notebookMainTheory), HOOK_SLOT(TypesetHooks, notebookPrefs),
      HOOK_SLOT(TypesetHooks, DeSizeComment),
      HOOK_SLOT(TypesetHooks, SetVarSizes),
      HOOK_SLOT(TypesetHooks, doingPrinting), HOOK_SLOT(TypesetHooks, printingThroughPostScript),
      HOOK_SLOT(TypesetHooks, newEraseArea), HOOK_SLOT(TypesetHooks, xorEraseArea),
      HOOK_SLOT(TypesetHooks, disposeEraseArea)});
  AddHookSlots<oFontHooks, kHookFunction>(out, {
      HOOK_SLOT(oFonts, familyName), HOOK_SLOT(oFonts, postScriptName), HOOK_SLOT(oFonts, syntheticStyle),
      HOOK_SLOT(oFonts, stringWidth),
      HOOK_SLOT(oFonts, stringZone), HOOK_SLOT(oFonts, getAccentLoc), HOOK_SLOT(oFonts, asianStringWidth)});
  // NodeGivesWay is marked optional so that a check made at start-up, before a notebook is open,
  // does not take its empty state for a fault. The other 14 entries are required from the start.
  AddHookSlots<oExprHooks, kHookFunction>(out, {
      HOOK_SLOT(ExprHooks, DePxCache), HOOK_SLOT(ExprHooks, diGridCache), HOOK_SLOT(ExprHooks, duGridCache),
      HOOK_SLOT(ExprHooks, StopMovingGraphs), HOOK_SLOT(ExprHooks, InvalidateAnimatedGraph),
      HOOK_SLOT(ExprHooks, DupConclusion), HOOK_SLOT(ExprHooks, DeFrockConclusion), HOOK_SLOT(ExprHooks, ResetTheory),
      HOOK_SLOT(ExprHooks, DuplicateComment), HOOK_SLOT(ExprHooks, DisposeComment), HOOK_SLOT(ExprHooks, oDuplicateUFO),
      HOOK_SLOT(ExprHooks, oDisposeUFO), HOOK_SLOT(ExprHooks, Simplify), HOOK_SLOT(ExprHooks, FreeKnowledge),
      HOOK_OVERRIDE(ExprHooks, NodeGivesWay)});  // empty while no notebook exists: nothing to follow
  // A single entry still needs its braces: the parameter is a reference to an array, and its
  // length, here 1, is deduced from the braced list.
  AddHookSlots<oPredefHooks, kHookFunction>(out, {HOOK_SLOT(PredefHooks, queryNewPredefName)});
  // IsKnowable is a slot of this table and also of KnowHooks and CalcHooks below. Filling one
  // leaves the other two empty, so the result has three entries for it, told apart by their
  // accessors.
  AddHookSlots<oTheoryHooks, kHookFunction>(out, {
      HOOK_SLOT(TheoryHooks, AskWhatNameIs),
      HOOK_SLOT(TheoryHooks, ChangeNotebook), HOOK_SLOT(TheoryHooks, DeSizeObj),
      HOOK_SLOT(TheoryHooks, DeclarationInserted),
      HOOK_SLOT(TheoryHooks, DeDrawObj), HOOK_SLOT(TheoryHooks, DeSizeNotebook),
      HOOK_SLOT(TheoryHooks, MeasureName), HOOK_SLOT(TheoryHooks, SetReCompile),
      HOOK_SLOT(TheoryHooks, GetVarKnowledge), HOOK_SLOT(TheoryHooks, KnowledgeIndep), HOOK_SLOT(TheoryHooks, IsKnowable),
      HOOK_SLOT(TheoryHooks, KnownVars), HOOK_SLOT(TheoryHooks, IsSameThing), HOOK_SLOT(TheoryHooks, QueryForNewNames),
      HOOK_SLOT(TheoryHooks, ConstantName),
      HOOK_SLOT(TheoryHooks, ConstantCounter), HOOK_SLOT(TheoryHooks, SetConstantCounter)});
  // EncodeObj appears here and again in CalcHooks; each table needs its own assignment.
  AddHookSlots<oKnowHooks, kHookFunction>(out, {
      HOOK_SLOT(KnowHooks, EncodeObj), HOOK_SLOT(KnowHooks, IsKnowable), HOOK_SLOT(KnowHooks, Equivalent),
      HOOK_SLOT(KnowHooks, GetClass), HOOK_SLOT(KnowHooks, GetVarConstant), HOOK_SLOT(KnowHooks, GetVarDefinition),
      HOOK_SLOT(KnowHooks, GetVarBounds), HOOK_SLOT(KnowHooks, CalcToReal), HOOK_SLOT(KnowHooks, SetTempValue),
      HOOK_SLOT(KnowHooks, ResetTempValue), HOOK_SLOT(KnowHooks, CalcToTempValue)});
  AddHookSlots<oCalcHooks, kHookFunction>(out, {
      HOOK_SLOT(CalcHooks, EncodeObj), HOOK_SLOT(CalcHooks, EncodeVar), HOOK_SLOT(CalcHooks, IsKnowable),
      HOOK_SLOT(CalcHooks, GetVarKnowledge), HOOK_SLOT(CalcHooks, GetVarValue), HOOK_SLOT(CalcHooks, AppendConting),
      HOOK_SLOT(CalcHooks, CalcTabulation), HOOK_SLOT(CalcHooks, DoAutoSimplify),
      HOOK_SLOT(CalcHooks, RandomSeed), HOOK_SLOT(CalcHooks, NumIntPrefs)});
  // The replay table's per-code step functions are a per-code table, not slots.
  AddHookSlots<oReplayTable, kHookFunction, sizeof(oReplayTable::step)>(out, {
      HOOK_SLOT(ReplayTable, ReTransform), HOOK_SLOT(ReplayTable, ReTaylor),
      HOOK_SLOT(ReplayTable, ReSolveForEachFactor), HOOK_SLOT(ReplayTable, ReIsolate),
      HOOK_SLOT(ReplayTable, ReMoveOver), HOOK_SLOT(ReplayTable, ReApply), HOOK_SLOT(ReplayTable, ReIntByParts),
      HOOK_SLOT(ReplayTable, ReIntByUSub), HOOK_SLOT(ReplayTable, ReTake), HOOK_SLOT(ReplayTable, ReNumSolve),
      HOOK_SLOT(ReplayTable, ReSubstitute), HOOK_SLOT(ReplayTable, ReCommute), HOOK_SLOT(ReplayTable, ReProcessList)});
  // From here to ClipboardHooks the slots are plain function pointers, so the size given is
  // kHookPointer. With 8-byte pointers the 36 entries demand a table of 288 bytes; kHookFunction
  // would demand 1152 where a std::function takes 32, and the build would stop. A slot changed to
  // a std::function would break the equation too, as all the slots of a table must have the same
  // size. Only setGuideColors may stay empty.
  AddHookSlots<EditorHooks, kHookPointer>(out, {
      HOOK_SLOT(eHooks, preModify), HOOK_SLOT(eHooks, postModify), HOOK_SLOT(eHooks, encodeText), HOOK_SLOT(eHooks, putText),
      HOOK_SLOT(eHooks, theCommandWord), HOOK_SLOT(eHooks, deleteAtStartOfExpr), HOOK_SLOT(eHooks, getTheCommandFont),
      HOOK_SLOT(eHooks, getAbstractFont), HOOK_SLOT(eHooks, postLazyModify), HOOK_SLOT(eHooks, commentTheory),
      HOOK_SLOT(eHooks, drawRuler), HOOK_SLOT(eHooks, rulerClick), HOOK_SLOT(eHooks, hiliteToggle),
      HOOK_OVERRIDE(eHooks, setGuideColors), HOOK_SLOT(eHooks, userCommand), HOOK_SLOT(eHooks, doInsertion),
      HOOK_SLOT(eHooks, insertText), HOOK_SLOT(eHooks, vornToExpr), HOOK_SLOT(eHooks, exprClick), HOOK_SLOT(eHooks, hiliteBlink),
      HOOK_SLOT(eHooks, postPostModify), HOOK_SLOT(eHooks, editedComment), HOOK_SLOT(eHooks, activeNotebook),
      HOOK_SLOT(eHooks, installRoot), HOOK_SLOT(eHooks, copy), HOOK_SLOT(eHooks, paste),
      HOOK_SLOT(eHooks, notebookCommand), HOOK_SLOT(eHooks, leaveText), HOOK_SLOT(eHooks, selectEverything),
      HOOK_SLOT(eHooks, splitComment), HOOK_SLOT(eHooks, flipRulerMode), HOOK_SLOT(eHooks, prepInsertIJ),
      HOOK_SLOT(eHooks, prepChangeFont), HOOK_SLOT(eHooks, setFont), HOOK_SLOT(eHooks, fssPrep),
      HOOK_SLOT(eHooks, setExprPaneFont)});
  // Testing a plain pointer gives false only when it is null, so the same macros serve both kinds
  // of table.
  AddHookSlots<CommentCopyHooks, kHookPointer>(out, {
      HOOK_SLOT(CommentCopy, formatAsText), HOOK_SLOT(CommentCopy, exprToUFO), HOOK_SLOT(CommentCopy, setClipboardUFO),
      HOOK_SLOT(CommentCopy, getClipboardUFO), HOOK_SLOT(CommentCopy, ufoContent)});
  AddHookSlots<TextGenerationHooks, kHookPointer>(out, {HOOK_SLOT(TextGeneration, postScript)});
  AddHookSlots<eUFOHooks, kHookPointer>(out, {HOOK_SLOT(eUFOs, info), HOOK_SLOT(eUFOs, draw), HOOK_SLOT(eUFOs, click)});
  AddHookSlots<EncodingNodeHooks, kHookPointer>(out, {
      HOOK_SLOT(EncodingNodes, newTemplate), HOOK_SLOT(EncodingNodes, newScript), HOOK_SLOT(EncodingNodes, newFence),
      HOOK_SLOT(EncodingNodes, newMatrix), HOOK_SLOT(EncodingNodes, newTwoByteWord), HOOK_SLOT(EncodingNodes, matrixShape)});
  // resetCompatFontMap is filled by InstallHostServices. vornToExpr is separate from the slot of
  // that name in eHooks, and each has to be installed.
  AddHookSlots<ClipboardHooks, kHookPointer>(out, {
      HOOK_SLOT(ClipboardSeams, vornToExpr), HOOK_SLOT(ClipboardSeams, copySelAsPict),
      HOOK_SLOT(ClipboardSeams, pasteNewTable), HOOK_SLOT(ClipboardSeams, resetCompatFontMap)});
  // The slots are std::function objects again from here on, so the size returns to kHookFunction.
  AddHookSlots<oFindRootSeam, kHookFunction>(out, {HOOK_SLOT(FindRootSeam, nearestGraph)});
  AddHookSlots<oTableGraphSeam, kHookFunction>(
      out, {HOOK_SLOT(TableGraphSeam, curvePoints), HOOK_SLOT(TableGraphSeam, limitsAround),
            HOOK_SLOT(TableGraphSeam, nearestCurvePlot)});
  // click, rclick and cursor are also slots of FileViewHooks, and click of eUFOs; a log that drops
  // the accessor part of the name would mix them up.
  AddHookSlots<oGraphMouse, kHookFunction>(out, {
      HOOK_SLOT(GraphMouse, click), HOOK_SLOT(GraphMouse, rclick), HOOK_SLOT(GraphMouse, cursor),
      HOOK_SLOT(GraphMouse, stopMoving)});
  // InvalidateAnimatedGraph has a second, independent slot in ExprHooks.
  AddHookSlots<oGraphPopupServices, kHookFunction>(out, {
      HOOK_SLOT(GraphPopupServices, DeDrawGraph), HOOK_SLOT(GraphPopupServices, GetGraphResolution),
      HOOK_SLOT(GraphPopupServices, ResolveSurfacePlot), HOOK_SLOT(GraphPopupServices, InvalidateAnimatedGraph)});
  AddHookSlots<oNumSolveSeam, kHookFunction>(out, {HOOK_SLOT(NumSolveSeam, updateGraph)});
  AddHookSlots<oAnimationSeam, kHookFunction>(out, {
      HOOK_SLOT(AnimationSeam, prepare), HOOK_SLOT(AnimationSeam, frame), HOOK_SLOT(AnimationSeam, finish)});
  // These 12 slots belong to the notebook layer's own dialog table and are separate from the
  // dialog engine's, which AddDialogHookSlots added earlier.
  AddHookSlots<oDialogSeams, kHookFunction>(out, {
      HOOK_SLOT(DialogSeams, RunDialog), HOOK_SLOT(DialogSeams, RunDialogShowing),
      HOOK_SLOT(DialogSeams, SetupFSS), HOOK_SLOT(DialogSeams, InitNTBox),
      HOOK_SLOT(DialogSeams, NTRecalcIncr), HOOK_SLOT(DialogSeams, NTChangeSeparation),
      HOOK_SLOT(DialogSeams, ODERecalcNPoints), HOOK_SLOT(DialogSeams, ODERecalcIncr),
      HOOK_SLOT(DialogSeams, InitGraphVarListBox), HOOK_SLOT(DialogSeams, DrawGraphVarLabel),
      HOOK_SLOT(DialogSeams, gnvUpdateChecks), HOOK_SLOT(DialogSeams, InitPrintWide)});
  // CatReadMatrix is a lone pointer outside any table, so it is compared with null directly, has
  // no accessor in its name and is covered by no size check. Another lone hook would need its own
  // line here, and nothing would stop the build without it. The optional flag keeps its default of
  // false, so an empty pointer counts as missing.
  out.push_back({"CatReadMatrix", CatReadMatrix != nullptr});
  return out;
}
