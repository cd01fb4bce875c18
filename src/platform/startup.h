// The program's start-up, its loop and shutdown, as main runs them: the command line, the host
// backend (headless or GTK), phase 1 (fatal on error), phase 2 (an error is shown, then the
// program exits), the loop, and shutdown.
#pragma once

#include <cstdint>
#include <functional>

// Runs the program; returns the process's exit code: 0 after an orderly quit, 1 when a script's
// expectation failed or start-up failed, 2 for a bad script or command line.
int32_t oRunProgram(int argc, char** argv);

// Called with the name of each start-up step as it begins ("mInitGraphics"); with the trace on
// (or a script running) each step also traces "NAME:at start". Tests raise from it to fail a
// phase.
void oSetStartupObserver(std::function<void(const char* step)> observer);

// The program's start-up, headless and without the loop, for tools that call the program's
// functions directly (the fuzz harnesses); 0, or the code of the step that failed.
int16_t oStartHeadless();
