// Help pages and legends: the pages of the Help Pages menu (run with a bracket of temporary
// settings that is put back on every way out), the about pages, the palette legends, the
// message that a feature is not available yet, and the pause between the steps of a guided
// example.
#pragma once

struct CommandContext;

#include <cstdint>

// Temporary settings of a help page or a guided example: what is set while it runs and put back
// when it ends, however it ends (continue, stop, a cancel or an error unwinding through it).
struct oExampleSettings {
  int8_t simplify = -1;    // AutoSimplifyMode: 0 off, 1 on, -1 left alone
  int8_t casing = -1;      // AutoCasingMode, the same way
  bool typedMath = false;  // turn typed math (Fortranish) on
  // The full bracket: simplification off, typed math on, and with a notebook active its
  // automatic-update switch on, followed by PrefsChanged.
  bool full = false;
};

class oSettingsBracket {
 public:
  explicit oSettingsBracket(const oExampleSettings& s);
  ~oSettingsBracket();
  oSettingsBracket(const oSettingsBracket&) = delete;
  oSettingsBracket& operator=(const oSettingsBracket&) = delete;
  // Puts the settings back now (the destructor then does nothing).
  void restore();

 private:
  bool open_ = false, simplify_ = false, casing_ = false, typedMath_ = false, update_ = false;
  uint8_t savedSimplify_ = 0, savedCasing_ = 0, savedTypedMath_ = 0, savedUpdate_ = 0;
  void* notebook_ = nullptr;  // the notebook whose update switch was remembered
};

// The five bracketed pages (menu 189 items 1, 2, 4, 5, 6): 1 when continued, 0 when stopped.
int32_t DoCustomizeNewNotebook(CommandContext& ctx);
int32_t DoCustomizeStarterLibrary(CommandContext& ctx);
int32_t DoSecretKeystrokes(CommandContext& ctx);
int32_t DoTypingFunctionNames(CommandContext& ctx);
int32_t DoContextualMenus(CommandContext& ctx);
// About and usage pages, the starter-library pointer.
int32_t DoAboutFolioset();
int32_t DoAboutKZP();
int32_t DoShowKZPUsage();
int32_t DoGoGetFromCDYourself();
// The palette legends: their pages in order; 0 at the first page stopped, else the last answer.
int32_t DoBuildPaletteLegend();
int32_t DoComputePaletteLegend();
int32_t DoGraphPaletteLegend();
int32_t DoOtherPaletteLegend();
// Information message 13373; the ten tutorials do the same.
int32_t DoNotYetImplemented();
void DoKeyboardLegend();
// The pause: more than 2 and at most 3 seconds of the calendar clock, ended at once when the
// user is anxious; a Command-period during it raises 13091.
void DoWait();

void RegisterHelpCommands();
