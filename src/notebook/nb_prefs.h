// The preferences record of a notebook: its defaults, the font indices computed from it, and
// how the menus and the palette follow the front notebook's record.
#pragma once

#include <cstdint>

struct Prefs;

// Program key codes of Return, Enter, Shift-Return and Shift-Enter.
inline constexpr int32_t kPrefKeyCodes[4] = {269, 259, 333, 323};

void DefaultPrefs(Prefs* p);
// The numeric-integration settings alone, as DefaultPrefs makes them: the tolerances, the most
// and fewest halvings of a range (at most kMaxNumIntLevels) and the mode.
void DefaultNumIntPrefs(Prefs* p);
inline constexpr int32_t kMaxNumIntLevels = 43;
void PrecalcFonts(Prefs* p, uint8_t force);
// A record changed or a window came to the front: the working notebook's settings follow its
// record (FollowWorkingPrefs) and the menus' check marks and the palette show the front one's.
void ActualizePrefs();
void PrefsChanged();
void DoAutoSave();

// The palette design the menus show.
int32_t& CurrentPalette();
