// The preferences record of a notebook: its defaults, the font indices computed from it, and
// how the menus, the palette and the working globals follow the active record.
#pragma once

#include <cstdint>

struct Prefs;

// Program key codes of Return, Enter, Shift-Return and Shift-Enter.
inline constexpr int32_t kPrefKeyCodes[4] = {269, 259, 333, 323};

void DefaultPrefs(Prefs* p);
void PrecalcFonts(Prefs* p, uint8_t force);
void ActualizePrefs();
void PrefsChanged();
void DoAutoSave();

// The palette design the menus show.
int32_t& CurrentPalette();
