// Preferences: the defaults, the font indices computed from the record, and bringing the menus
// and palette in line with the front notebook's record and the working settings with the record
// of the notebook an event works on.
#include "notebook/nb_prefs.h"

#include <cstdio>
#include <cstring>

#include "algebra/simplify.h"
#include "core/command_codes.h"
#include "core/messages.h"
#include "expr/leaves.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/fonts.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/type_styles.h"

namespace {

void CopyText(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

void DefaultFontOf(char letter, oFontSpec* spec) {
  if (NotebookHooks().DefaultFont) {
    NotebookHooks().DefaultFont(letter, spec);
    return;
  }
  oGetFontSpec(oGetDefaultFont(letter), spec);
}

void Check(int32_t menu, int32_t item, bool on) { NBMAYBE(CheckItem, menu, item, on); }

}  // namespace

void PrecalcFonts(Prefs* p, uint8_t force) {
  char category = NotebookHooks().LanguageCategory ? NotebookHooks().LanguageCategory() : 'r';
  if (category != 'r' && force && NotebookHooks().FontMapping) {
    oFontSpec d{};
    DefaultFontOf('d', &d);
    if (NotebookHooks().FontMapping(p->fontFamily) != NotebookHooks().FontMapping(d.family))
      CopyText(p->fontFamily, sizeof p->fontFamily, d.family);
  }
  uint8_t italic = p->italicNames ? kStyleItalic : 0;
  for (int32_t i = 0; i < 3; ++i) {
    p->plainFonts[i] = TypesetFont(p->fontFamily, p->fontSizes[i], 0);
    p->nameFonts[i] = TypesetFont(p->fontFamily, p->fontSizes[i], italic);
    p->wildFonts[i] = TypesetFont(p->fontFamily, p->fontSizes[i], static_cast<uint8_t>(italic | kStyleBold));
    p->symbolFonts[i] = TypesetFont("Symbol", p->fontSizes[i], 0);
  }
  oMeasurePort port(16, false);
  oZone z{};
  port.stringZone("0123456789", p->plainFonts[0], &z);
  p->digitsDescend = z.bottom > z.top + z.base ? 1 : 0;
}

void DefaultNumIntPrefs(Prefs* p) {
  p->numIntLevels = 43;
  p->numIntMinLevels = 0;
  p->numIntMode = 1;
  p->numIntTolerances[0] = 1e-8;
  p->numIntTolerances[1] = 1e-4;
  p->numIntTolerances[2] = 0.01;
}

void DefaultPrefs(Prefs* p) {
  *p = Prefs{};
  ResetTypeStyles();
  oFontSpec spec{};
  DefaultFontOf('t', &spec);
  int32_t s = spec.size;
  CopyText(p->fontFamily, sizeof p->fontFamily, spec.family);
  p->fontSizes[0] = (3 * s - 7) / 2;
  p->fontSizes[1] = s;
  p->fontSizes[2] = 2 * s / 3 + 2;
  p->italicNames = 0;
  PrecalcFonts(p, 1);
  p->iconMode = 3;
  p->palette = 1;
  p->spareSwitch = 1;
  p->autoSimplify = 1;
  p->autoCasing = 1;
  p->postScriptInPict = 1;
  p->fortranish = 1;
  CopyText(p->secondFamily, sizeof p->secondFamily, "Times");
  p->secondSize = 12;
  p->commentWidth = 468;
  p->displayedDigits = 15;
  p->autoCollapse = 0;
  CopyText(p->realConstName, sizeof p->realConstName, "c");
  CopyText(p->intConstName, sizeof p->intConstName, "n");
  p->nextConstNumber = 100;
  p->graphPictScreenRes = 0;
  p->manualRedraw = 0;
  CopyText(p->otherConstName, sizeof p->otherConstName, "k");
  CopyText(p->headerPattern, sizeof p->headerPattern, GetOneString(599, kProgramMessages));
  DefaultNumIntPrefs(p);
  p->showSteps = 1;
  p->reManipulate = 1;
  p->keyCommands[0] = kCmdNewMathStatement;
  p->keyCommands[1] = kCmdNewTextComment;
  p->keyCommands[2] = kCmdNewRowOrField;
  p->keyCommands[3] = kCmdNewTextComment;
  p->overlays[0] = p->overlays[1] = p->overlays[2] = 1;
  p->rulerMode = 0;
  p->rulerUnits = 0;
  p->colour = oColor{128, 64, 128, 255};
  p->spareSetting1 = -1;
  p->autoSave = 0;
  p->axesThroughZero = 0;
  p->graphMenuSwitch = 0;
  p->spareSetting2 = -1;
  for (int32_t& v : p->spareSettings) v = -1;
  p->knowledgeSwitch = 1;
  p->liveUpdate = 1;
  p->graphSaving = 0;
  p->enterKeyFlags = 0;
  p->spareSetting3 = 2;
  p->textCopySwitch = 1;
  p->symbolFontSwitch = 0;
  p->psFontSettings[0] = p->psFontSettings[1] = 0;
  p->spareSwitch2 = 0;
  p->graphPictSwitch = 0;
  p->printStyle = 0;
  p->spareSwitch3 = 0;
}

namespace {

// The menus' check marks and the palette show the front document window's notebook, the one
// the user sees them with, whichever notebook the event changed.
void ShowFrontPrefs();

}  // namespace

void ActualizePrefs(const Notebook& nb) {
  // The event's own notebook: what its typing and number display read follows its record.
  FollowPrefs(nb);
  ShowFrontPrefs();
}

void ActualizePrefs() {
  FollowWorkingPrefs();
  ShowFrontPrefs();
}

namespace {

void ShowFrontPrefs() {
  // The menus' check marks and the palette show the front document window's notebook, the one
  // the user sees them with, whichever notebook the event changed.
  Notebook* front = Session.ActiveNotebook;
  if (Session.ActiveNBView && front) {
    const Prefs* p = &front->prefs;
    Check(129, 9, p->autoSave);
    Check(137, 1, p->fortranish);
    Check(172, 1, p->liveUpdate);
    Check(137, 3, p->textCopySwitch);
    Check(137, 4, p->symbolFontSwitch);
    Check(163, 3, p->knowledgeSwitch);
    Check(138, 10, p->showSteps);
    Check(138, 11, p->rulerMode);
    static constexpr int32_t paletteItems[4][2] = {{1, 1}, {2, 2}, {4, 3}, {5, 4}};
    for (const auto& it : paletteItems) Check(140, it[0], p->palette == it[1]);
    static constexpr int32_t iconItems[4][2] = {{1, 3}, {2, 4}, {3, 2}, {4, 0}};
    for (const auto& it : iconItems) Check(142, it[0], p->iconMode == it[1]);
    Check(162, 2, p->autoSimplify);  // Manipulate's own copies of the two switches
    Check(162, 3, p->autoCasing);
    Check(173, 1, p->autoSimplify);
    Check(173, 2, p->autoCasing);
    Check(173, 3, p->autoCollapse);
    Check(172, 3, p->reManipulate);
    Check(180, 2, p->manualRedraw != 0);  // "Redraw Graphs Only on Request"
    Check(175, 29, p->graphMenuSwitch);
    Check(176, 23, p->graphMenuSwitch);
    static constexpr int32_t digitItems[10][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},  {5, 5},
                                                  {6, 6}, {7, 7}, {8, 8}, {9, 10}, {10, 15}};
    for (const auto& it : digitItems) Check(141, it[0], p->displayedDigits == it[1]);
    NBMAYBE(EnableItem, 175, 21, p->graphMenuSwitch == 0);
    NBMAYBE(EnableItem, 176, 15, p->graphMenuSwitch == 0);
    Session.CurrentPalNum = p->palette;

    bool changed = p->palette != Session.LastPaletteShown;
    bool shown = NotebookHooks().PaletteShown && NotebookHooks().PaletteShown();
    bool mismatch = (p->palette > 0) != shown;
    if (mismatch || changed) {
      Session.CurrentPalNum = p->palette;
      NBMAYBE(DoShowHidePalette, p->palette);
    } else if (NotebookHooks().OpeningFile && NotebookHooks().OpeningFile()) {
      NBMAYBE(MakeRoomForPalette);
    }
    Session.LastPaletteShown = p->palette;
  }
}

}  // namespace

void TakeNotebookPrefs(Notebook& nb) {
  for (int32_t i = 0; i < nb.viewCount; ++i) SetUpdatePrefs(ViewContext(nb, nb.views[i]), &nb.prefs);
}

namespace {

// scroll: the views are sized again at once and the event's view scrolls to the selection;
// otherwise the sizes are only thrown away, for whoever shows the notebook next.
void ApplyPrefs(Notebook& nb, oPane* view, bool scroll) {
  Prefs* p = &nb.prefs;
  AutoSimplifyMode = p->autoSimplify;
  Session.AutoCasingMode = p->autoCasing;
  // The symbol font choice is the process's style, which every context shares.
  TheDisplayStyle.oUseQurfet = p->symbolFontSwitch;
  PrecalcFonts(p, 0);
  TakeNotebookPrefs(nb);
  DeSizeNotebook(&nb);
  NBMAYBE(InvalidatePalette);
  if (scroll) ScrollToCurrentSel(nb, view);
  NBMAYBE(DeDrawAllGraphs);
  ChangeNotebook(nb);
  ActualizePrefs(nb);
  NBMAYBE(DrawToggleModeButtons);
}

}  // namespace

void PrefsChanged(Notebook& nb, oPane* view) { ApplyPrefs(nb, view, true); }

void PrefsRead(Notebook& nb) { ApplyPrefs(nb, nullptr, false); }

void PrefsChanged() {
  if (Notebook* nb = WorkingNotebook()) PrefsChanged(*nb, WorkingView());
}

void DoAutoSave(CommandContext& ctx) {
  if (!ctx.notebook) return;
  ctx.prefs().autoSave = !ctx.prefs().autoSave;
  ActualizePrefs(ctx.nb());
}

int32_t& CurrentPalette() { return Session.CurrentPalNum; }
