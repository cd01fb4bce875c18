// Support of the fuzz harnesses: the program's own start-up, headless and without its loop, so
// that each reader runs with the hooks and services the running program gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Boots the program once per process; later calls do nothing. Aborts when start-up fails.
void FuzzBootProgram();
// A folder of this process's own for files a harness writes; removed at exit.
const std::string& FuzzFolder();
// Alerts answer at once and say nothing (a question about unsaved changes: Don't Save).
void FuzzQuietAlerts();
