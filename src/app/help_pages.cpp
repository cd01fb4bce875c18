// Help pages and legends, the settings bracket they share with the guided examples, and the
// pause.
#include "app/help_pages.h"

#include "algebra/simplify.h"
#include "app/dialog_runner.h"
#include "core/effects.h"
#include "core/messages.h"
#include "notebook/command_registry.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "commands/pref_commands.h"
#include "notebook/session.h"
#include "platform/busy.h"
#include "platform/host/host.h"
#include "typeset/prefs.h"

// Each setting is saved only if it is about to be changed, and a flag records that, so restore
// touches nothing else. The full bracket sets simplification to 0 whatever s.simplify says.
oSettingsBracket::oSettingsBracket(const oExampleSettings& s) {
  open_ = true;
  if (s.full || s.simplify >= 0) {
    simplify_ = true;
    savedSimplify_ = AutoSimplifyMode;
    AutoSimplifyMode = s.full ? 0 : static_cast<uint8_t>(s.simplify);
  }
  // Casing is not part of the full bracket; it changes only through its own field.
  if (s.casing >= 0) {
    casing_ = true;
    savedCasing_ = Session.AutoCasingMode;
    Session.AutoCasingMode = static_cast<uint8_t>(s.casing);
  }
  if (s.full || s.typedMath) {
    typedMath_ = true;
    savedTypedMath_ = Session.Fortranish;
    Session.Fortranish = 1;
  }
  // Live update belongs to a notebook and not to the session, so the notebook is remembered along
  // with the old value. Without a working notebook this part is skipped.
  if (s.full && WorkingNotebook() && WorkingPrefs()) {
    update_ = true;
    notebook_ = WorkingNotebook();
    savedUpdate_ = WorkingPrefs()->liveUpdate;
    WorkingPrefs()->liveUpdate = 1;
    PrefsChanged();
  }
}

oSettingsBracket::~oSettingsBracket() { restore(); }

// May be called early and again by the destructor. The bracket is marked closed first, so the
// second call cannot overwrite a setting that was changed in between.
void oSettingsBracket::restore() {
  if (!open_) return;
  open_ = false;
  if (simplify_) AutoSimplifyMode = savedSimplify_;
  if (casing_) Session.AutoCasingMode = savedCasing_;
  if (typedMath_) Session.Fortranish = savedTypedMath_;
  // The switch goes back into the notebook it was taken from while that one is still open
  // (a page is modal, so it normally is; its window may not be the active one just now).
  if (update_)
    for (Notebook* nb = Session.NotebookList; nb; nb = nb->next)
      if (nb == notebook_) nb->prefs.liveUpdate = savedUpdate_;
}

namespace {

using PageFn = int32_t (*)(PageAnswers*);

int32_t runPage(PageFn page) {
  PageAnswers a{};
  return page(&a);
}

// Any answer other than 1 ends here with 0; the bracket's destructor then puts the settings back
// and no DoClarify follows.
int32_t bracketed(CommandContext& ctx, PageFn page) {
  oExampleSettings s;
  s.full = true;
  oSettingsBracket bracket(s);
  const int32_t answer = runPage(page);
  if (answer != 1) return 0;
  // Restored by hand because DoClarify has to run under the user's own settings, before the
  // destructor would get to it.
  bracket.restore();
  DoClarify(ctx);
  return answer;
}

// Shows the pages in order until one answers 0. If the second of four does, the last two never
// open and the result is 0; otherwise the result is the last page's answer.
int32_t legend(std::initializer_list<PageFn> pages) {
  int32_t answer = 0;
  for (PageFn p : pages) {
    answer = runPage(p);
    if (answer == 0) return 0;
  }
  return answer;
}

}  // namespace

int32_t DoCustomizeNewNotebook(CommandContext& ctx) { return bracketed(ctx, DoR11Dialog); }
int32_t DoCustomizeStarterLibrary(CommandContext& ctx) { return bracketed(ctx, DoR21Dialog); }
int32_t DoSecretKeystrokes(CommandContext& ctx) { return bracketed(ctx, DoR31Dialog); }
int32_t DoTypingFunctionNames(CommandContext& ctx) { return bracketed(ctx, DoR41Dialog); }
int32_t DoContextualMenus(CommandContext& ctx) { return bracketed(ctx, DoR51Dialog); }
int32_t DoAboutFolioset() { return runPage(DoZ71Dialog); }
int32_t DoAboutKZP() { return runPage(DoZ61Dialog); }
int32_t DoShowKZPUsage() { return runPage(DoZ81Dialog); }
int32_t DoGoGetFromCDYourself() { return runPage(DoCDROMDialog); }
int32_t DoBuildPaletteLegend() { return legend({DoZ11Dialog, DoZ12Dialog, DoZ13Dialog, DoZ14Dialog}); }
int32_t DoComputePaletteLegend() { return legend({DoZ21Dialog, DoZ22Dialog, DoZ23Dialog}); }
int32_t DoGraphPaletteLegend() { return legend({DoZ31Dialog, DoZ32Dialog}); }
int32_t DoOtherPaletteLegend() { return legend({DoZ41Dialog, DoZ42Dialog}); }
int32_t DoNotYetImplemented() { return oInfoDialog(13373); }
void DoKeyboardLegend() {}

// Serves both as a command and as the default pause of the guided examples. It ends when the time
// is up or as soon as the user becomes anxious, whichever comes first.
void DoWait() {
  const time_t start = oEffects().now();
  // A Command-period is a cancel even though it would also make the user anxious.
  for (oCheckCancel(); !oUserAnxious(); oCheckCancel()) {
    // The comparison is strict and the clock counts whole seconds. A pause that starts at 100 ends
    // when the clock shows 103, so it lasts somewhat more than two seconds and about three at
    // most.
    if (start + 2 < oEffects().now()) return;
    oTakeABreath();
    // A tick's rest between looks at the clock (on the headless host it moves the virtual
    // clock on, so a scripted pause takes no real time).
    oHost().delay(1);
  }
}

// Commands that need the context are registered directly. The others go through a small function
// that drops the context and passes on the page's answer, because RegisterCommand expects that
// form.
void RegisterHelpCommands() {
  RegisterCommand("DoCustomizeNewNotebook", DoCustomizeNewNotebook);
  RegisterCommand("DoCustomizeStarterLibrary", DoCustomizeStarterLibrary);
  RegisterCommand("DoSecretKeystrokes", DoSecretKeystrokes);
  RegisterCommand("DoTypingFunctionNames", DoTypingFunctionNames);
  RegisterCommand("DoContextualMenus", DoContextualMenus);
  RegisterCommand("DoAboutFolioset", [](CommandContext&) { return DoAboutFolioset(); });
  RegisterCommand("DoAboutKZP", [](CommandContext&) { return DoAboutKZP(); });
  RegisterCommand("DoShowKZPUsage", [](CommandContext&) { return DoShowKZPUsage(); });
  RegisterCommand("DoGoGetFromCDYourself", [](CommandContext&) { return DoGoGetFromCDYourself(); });
  RegisterCommand("DoBuildPaletteLegend", [](CommandContext&) { return DoBuildPaletteLegend(); });
  RegisterCommand("DoComputePaletteLegend", [](CommandContext&) { return DoComputePaletteLegend(); });
  RegisterCommand("DoGraphPaletteLegend", [](CommandContext&) { return DoGraphPaletteLegend(); });
  RegisterCommand("DoOtherPaletteLegend", [](CommandContext&) { return DoOtherPaletteLegend(); });
  RegisterCommand("DoNotYetImplemented", [](CommandContext&) { return DoNotYetImplemented(); });
  // The tutorials are not written: each says so.
  RegisterCommand("DoBuildPaletteTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoGraphPaletteTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoComputePaletteTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoSelectPaletteTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoSymbolsPaletteTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoGreekKeyboardTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoSpecialKeyboardTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoShiftKeyboardTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoShiftOptKeyboardTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  RegisterCommand("DoCustomKeyboardTutorial", [](CommandContext&) { return DoNotYetImplemented(); });
  // These two take no context and return no answer, so they go through the plain form of
  // registration.
  RegisterPlainCommand("DoKeyboardLegend", DoKeyboardLegend);
  RegisterPlainCommand("DoWait", DoWait);
}
