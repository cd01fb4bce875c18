// The preferences record of a notebook: its defaults, the font indices computed from it, and
// how the menus and the palette follow the front notebook's record.
#pragma once

#include <cstdint>

struct Prefs;
struct CommandContext;
class Notebook;
class oPane;

// Program key codes of Return, Enter, Shift-Return and Shift-Enter.
inline constexpr int32_t kPrefKeyCodes[4] = {269, 259, 333, 323};

void DefaultPrefs(Prefs* p);
// The numeric-integration settings alone, as DefaultPrefs makes them: the tolerances, the most
// and fewest halvings of a range (at most kMaxNumIntLevels) and the mode.
void DefaultNumIntPrefs(Prefs* p);
inline constexpr int32_t kMaxNumIntLevels = 43;
void PrecalcFonts(Prefs* p, uint8_t force);
// A record changed or a window came to the front: what typing and number display read follows
// nb's record (the working notebook's in the form without one) and the menus' check marks and
// the palette show the front one's.
void ActualizePrefs(const Notebook& nb);
void ActualizePrefs();
// nb's preferences changed (view: the view of the event): the engine's modes and the fonts
// follow them, the notebook is laid out again and marked changed.
void PrefsChanged(Notebook& nb, oPane* view);
void PrefsChanged();
// nb's preferences were just read with its statements: the same, except that nothing is sized
// or scrolled. The selection a reading ends at is the last statement read, which opening does
// not show; sizing the notebook to scroll there cost a whole sizing of it, and the window that
// shows it sizes what it shows anyway.
void PrefsRead(Notebook& nb);
// nb's preferences, just changed, become the display source of the context of each of its views.
void TakeNotebookPrefs(Notebook& nb);
// Notebook ▸ Autosave: switches the notebook's autosave.
void DoAutoSave(CommandContext& ctx);

// The palette design the menus show.
int32_t& CurrentPalette();
