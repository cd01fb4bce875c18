// The program's own start-up, headless and without its event loop, for the test, benchmark and
// fuzz programs that drive the whole program inside their own process.
#pragma once

#include <string>

class FileView;
class oWindow;

// Starts the program once per process; later calls do nothing. Its home, data and state folders
// lie in a private folder (named after `name`, e.g. "qtyping") that is removed at exit, it draws
// with the fixtures' fonts, and start-up installs the program's own hooks and the headless host.
// Alerts then answer at once and say nothing. A start-up that fails says so, naming `name`, and
// aborts.
void BootProgramHeadless(const char* name);
// The private folder the booted program takes for its home, for files the caller writes.
const std::string& BootedHome();
// Alerts answer at once and say nothing (a question about unsaved changes: Don't Save).
void QuietAlerts();

// The program's loop run until no event or update is left, as it runs between a person's actions.
void RunLoopUntilQuiet();
// The window that holds view (its outermost pane below the desktop).
oWindow* WindowOf(FileView* view);
// A key typed in view's window, queued as the keyboard queues it; the loop takes it.
void PostKey(FileView* view, char c);
